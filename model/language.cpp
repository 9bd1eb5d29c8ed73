// The formula language of the table of figures: a reader that compiles a
// formula's text to postfix code, its evaluator and its spreadsheet printer,
// each driven by the one table of operators.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/language.h"

namespace {

constexpr int MAXDEPTH = 32;

char upper(long double code) {
    int c = (int)code;
    return (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// A printed operand with its precedence: 0 a comparison, 1 sums,
// 2 products, 3 atoms.
struct Part {
    std::string text;
    int prec;
};

std::string wrap(const Part& p, int need) { return p.prec < need ? "(" + p.text + ")" : p.text; }

struct OpRow;
// The operands a[0..arity-1], the leftmost first.
using Eval = long double (*)(const Node& k, const Values& values, const long double* a, bool strict);
using Print = Part (*)(const OpRow& r, const Node& k, const Cells& cells, const Part* a, bool strict);

enum Form : unsigned char {
    LEAF,   // a number or a name's value
    INFIX,  // a word b, of its precedence, left to right
    CALL,   // word(a;b;...)
};

// An operator: how it is written, how many operands it takes, how it binds,
// what it computes and how a spreadsheet writes it.
struct OpRow {
    Node::Op op;
    Form form;
    const char* word;
    int arity;
    int prec;  // INFIX: 1 sums, 2 products
    Eval eval;
    Print print;
};

// Under the strict rule a divisor that is no finite number (a total beyond
// single precision) is no better than zero: its quotient, even 0, would be
// made up.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
bool divisor(long double b, bool strict) { return b != 0 && (!strict || std::isfinite(b)); }

Part infixed(const OpRow& r, const Node&, const Cells&, const Part* a, bool) {
    // The right operand of an equal precedence keeps its grouping.
    return {wrap(a[0], r.prec) + r.word + wrap(a[1], r.prec + 1), r.prec};
}
// The spreadsheet's own division, as / prints it.
Part division(const Part* a) { return {wrap(a[0], 2) + "/" + wrap(a[1], 3), 2}; }
Part quotient(const Part* a, const char* zero) {
    return {"IF(" + a[1].text + "=0," + zero + "," + division(a).text + ")", 3};
}

// clang-format off
constexpr OpRow optab[] = {
    {Node::NUM, LEAF, "", 0, 3,
     [](const Node& k, const Values&, const long double*, bool) { return k.num; },
     [](const OpRow&, const Node& k, const Cells&, const Part*, bool) {
         int decimals = k.ref.index;
         long double scale = 1;
         for (int i = 0; i < decimals; ++i) scale *= 10;
         std::string s = std::to_string((long long)(k.num * scale + 0.5L));  // literals are not negative
         if (decimals > 0) {
             s.insert(0, std::string((size_t)std::max(0, decimals + 1 - (int)s.size()), '0'));
             s.insert(s.size() - (size_t)decimals, ".");
         }
         return Part{s, 3};
     }},
    {Node::REF, LEAF, "", 0, 3,
     [](const Node& k, const Values& v, const long double*, bool) { return v.value(k.ref); },
     [](const OpRow&, const Node& k, const Cells& c, const Part*, bool) { return Part{c.cell(k.ref), 3}; }},
    {Node::ISLETTER, LEAF, "", 0, 3,
     [](const Node& k, const Values& v, const long double*, bool) {
         return upper(v.value(k.ref)) == (char)k.num ? 1.0L : 0.0L;
     },
     [](const OpRow&, const Node& k, const Cells& c, const Part*, bool) {
         return Part{c.cell(k.ref) + "=\"" + std::string(1, (char)k.num) + "\"", 0};
     }},
    {Node::ADD, INFIX, "+", 2, 1,
     [](const Node&, const Values&, const long double* a, bool) { return a[0] + a[1]; },
     infixed},
    {Node::SUB, INFIX, "-", 2, 1,
     [](const Node&, const Values&, const long double* a, bool) { return a[0] - a[1]; },
     infixed},
    {Node::MUL, INFIX, "*", 2, 2,
     [](const Node&, const Values&, const long double* a, bool) { return a[0] * a[1]; },
     infixed},
    {Node::DIV, INFIX, "/", 2, 2,
     [](const Node&, const Values&, const long double* a, bool strict) {
         return !strict || divisor(a[1], strict) ? a[0] / a[1] : NaN;
     },
     infixed},
    // Strict, Q divides plainly, so that its zero divisor is the cell's error.
    {Node::QUOT0, CALL, "Q", 2, 3,
     [](const Node&, const Values&, const long double* a, bool strict) {
         return divisor(a[1], strict) ? a[0] / a[1] : strict ? NaN : 0;
     },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool strict) {
         return strict ? division(a) : quotient(a, "0");
     }},
    {Node::QUOTNAN, CALL, "U", 2, 3,
     [](const Node&, const Values&, const long double* a, bool strict) {
         return divisor(a[1], strict) ? a[0] / a[1] : NaN;
     },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) { return quotient(a, "NA()"); }},
    // Its first operand is the letter test that IF(n="L";...) compiles to.
    {Node::IF, CALL, "IF", 3, 3,
     [](const Node&, const Values&, const long double* a, bool) { return a[0] != 0 ? a[1] : a[2]; },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) {
         return Part{"IF(" + a[0].text + "," + a[1].text + "," + a[2].text + ")", 3};
     }},
    {Node::ABS, CALL, "ABS", 1, 3,
     [](const Node&, const Values&, const long double* a, bool) { return a[0] < 0 ? -a[0] : a[0]; },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) { return Part{"ABS(" + a[0].text + ")", 3}; }},
    // Arithmetic on a cell holding "" is an error, as an undefined figure's
    // is; a comparison would take the text as larger.
    {Node::POS, CALL, "POS", 1, 3,
     [](const Node&, const Values&, const long double* a, bool) {
         return std::isnan(a[0]) ? NaN : a[0] > 0 ? 1.0L : 0.0L;
     },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) {
         return Part{"IF(" + a[0].text + "+0>0,1,0)", 3};
     }},
    {Node::HELD, CALL, "HELD", 1, 3,
     [](const Node&, const Values&, const long double* a, bool) { return std::isnan(a[0]) ? 0.0L : 1.0L; },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) {
         return Part{"IF(ISNUMBER(" + a[0].text + "),1,0)", 3};
     }},
    {Node::ORZERO, CALL, "N", 1, 3,
     [](const Node&, const Values&, const long double* a, bool) { return std::isnan(a[0]) ? 0 : a[0]; },
     [](const OpRow&, const Node&, const Cells&, const Part* a, bool) {
         return Part{"IF(ISNUMBER(" + a[0].text + ")," + a[0].text + ",0)", 3};
     }},
};
// clang-format on

constexpr bool inorder() {
    int i = 0;
    for (const OpRow& r : optab)
        if (r.op != i++) return false;
    return i == Node::NOPS;
}
static_assert(inorder(), "optab holds every operator, in the order of Node::Op");

struct Reader {
    const char* p;
    Resolver resolve;
    Code out;
    std::string error;

    void blanks() {
        while (*p == ' ') ++p;
    }
    bool fail(const char* why) {
        if (error.empty()) error = std::string(why) + " at \"" + p + "\"";
        return false;
    }
    bool take(char c) {
        blanks();
        if (*p != c) return false;
        ++p;
        return true;
    }
    bool need(char c) {
        if (take(c)) return true;
        return fail((std::string("'") + c + "' expected").c_str());
    }
    std::string_view word() {
        blanks();
        const char* s = p;
        while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') ++p;
        return {s, (size_t)(p - s)};
    }
    bool name(std::string_view n, When when) {
        Ref r{};
        if (n.empty() || !resolve(n, when, r)) return fail("unknown name");
        out.push_back({Node::REF, r, 0});
        return true;
    }
    void emit(Node::Op op) { out.push_back({op, {}, 0}); }

    bool expr() { return operands(1); }
    // The operands of the infix operators of precedence prec, and those
    // operators, left to right.
    bool operands(int prec) {
        if (prec > 2) return factor();
        if (!operands(prec + 1)) return false;
        for (;;) {
            const OpRow* op = nullptr;
            for (const OpRow& r : optab)
                if (!op && r.form == INFIX && r.prec == prec && take(*r.word)) op = &r;
            if (!op) return true;
            if (!operands(prec + 1)) return false;
            emit(op->op);
        }
    }
    bool factor() {
        blanks();
        if (*p >= '0' && *p <= '9') {
            // Held as digits over a power of ten, so that 6.56 is printed
            // as written and computed as near to it as the type allows.
            long double v = 0, scale = 1;
            int decimals = 0;
            for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
            if (*p == '.') {
                for (++p; *p >= '0' && *p <= '9'; ++p, ++decimals) {
                    v = v * 10 + (*p - '0');
                    scale *= 10;
                }
                if (decimals == 0) return fail("a digit expected");
            }
            out.push_back({Node::NUM, {Src::line, decimals, When::same}, v / scale});
            return true;
        }
        if (take('(')) return expr() && need(')');
        std::string_view w = word();
        if (!take('(')) return name(w, When::same);
        if (w == "PREV" || w == "YEAR1") return name(word(), w == "PREV" ? When::prev : When::year1) && need(')');
        for (const OpRow& r : optab)
            if (r.form == CALL && w == r.word) return call(r);
        return fail("unknown function");
    }
    bool call(const OpRow& r) {
        for (int i = 0; i < r.arity; ++i) {
            if (i > 0 && !need(';')) return false;
            if (!(r.op == Node::IF && i == 0 ? letter() : expr())) return false;
        }
        if (!need(')')) return false;
        emit(r.op);
        return true;
    }
    // n="L": whether the letter name n holds is L.
    bool letter() {
        if (!name(word(), When::same)) return false;
        out.back().op = Node::ISLETTER;
        if (!(need('=') && need('"'))) return false;
        char l = upper(*p);
        if (l < 'A' || l > 'Z') return fail("a letter expected");
        ++p;
        out.back().num = l;
        return need('"');
    }
};

// The stack depth the code needs; -1 for code that does not balance.
int depth(const Code& code) {
    int d = 0, most = 0;
    for (const Node& n : code) {
        d += 1 - optab[n.op].arity;
        if (d < 1) return -1;
        if (d > most) most = d;
    }
    return d == 1 ? most : -1;
}

}  // namespace

Code compile(const char* text, Resolver resolve, std::string* error) {
    Reader r{text, resolve, {}, {}};
    bool ok = r.expr();
    r.blanks();
    if (ok && *r.p) ok = r.fail("end expected");
    if (ok && depth(r.out) > MAXDEPTH) ok = r.fail("too deep");
    if (!ok) {
        if (error) *error = r.error;
        return {};
    }
    return r.out;
}

long double evaluate(const Code& code, const Values& values, bool strict) {
    long double st[MAXDEPTH];  // only what has been pushed is read
    int n = 0;
    for (const Node& k : code) {
        const OpRow& r = optab[k.op];
        if (n < r.arity || (r.arity == 0 && n == MAXDEPTH)) return NaN;  // code compile did not make
        n -= r.arity;
        st[n] = r.eval(k, values, st + n, strict);
        ++n;
    }
    return n == 1 ? st[0] : NaN;
}

std::string spreadsheet(const Code& code, const Cells& cells, bool strict) {
    std::vector<Part> st;
    for (const Node& k : code) {
        const OpRow& r = optab[k.op];
        if (st.size() < (size_t)r.arity) return "";
        size_t at = st.size() - (size_t)r.arity;
        Part p = r.print(r, k, cells, st.data() + at, strict);
        st.resize(at);
        st.push_back(std::move(p));
    }
    return st.size() == 1 ? st[0].text : "";
}
