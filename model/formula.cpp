// The formula language of the table of figures: a reader that compiles a
// formula's text to postfix code, its evaluator and its spreadsheet printer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/formulas.h"

namespace {

constexpr int MAXDEPTH = 32;

char upper(long double code) {
    int c = (int)code;
    return (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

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

    bool expr() {
        if (!term()) return false;
        for (;;) {
            if (take('+')) {
                if (!term()) return false;
                out.push_back({Node::ADD, {}, 0});
            } else if (take('-')) {
                if (!term()) return false;
                out.push_back({Node::SUB, {}, 0});
            } else {
                return true;
            }
        }
    }
    bool term() {
        if (!factor()) return false;
        for (;;) {
            if (take('*')) {
                if (!factor()) return false;
                out.push_back({Node::MUL, {}, 0});
            } else if (take('/')) {
                if (!factor()) return false;
                out.push_back({Node::DIV, {}, 0});
            } else {
                return true;
            }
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
        if (w == "Q" || w == "U") {
            if (!(expr() && need(';') && expr() && need(')'))) return false;
            out.push_back({w == "Q" ? Node::QUOT0 : Node::QUOTNAN, {}, 0});
            return true;
        }
        if (w == "PREV" || w == "YEAR1") return name(word(), w == "PREV" ? When::prev : When::year1) && need(')');
        if (w == "ABS" || w == "POS" || w == "HELD" || w == "N") {
            if (!(expr() && need(')'))) return false;
            out.push_back({w == "ABS"    ? Node::ABS
                           : w == "POS"  ? Node::POS
                           : w == "HELD" ? Node::HELD
                                         : Node::ORZERO,
                           {},
                           0});
            return true;
        }
        if (w == "IF") {
            if (!name(word(), When::same)) return false;
            out.back().op = Node::ISLETTER;
            if (!(need('=') && need('"'))) return false;
            char letter = upper(*p);
            if (letter < 'A' || letter > 'Z') return fail("a letter expected");
            ++p;
            out.back().num = letter;
            if (!(need('"') && need(';') && expr() && need(';') && expr() && need(')'))) return false;
            out.push_back({Node::IF, {}, 0});
            return true;
        }
        return fail("unknown function");
    }
};

bool unary(Node::Op op) { return op == Node::ABS || op == Node::POS || op == Node::HELD || op == Node::ORZERO; }

// The stack depth the code needs; -1 for code that does not balance.
int depth(const Code& code) {
    int d = 0, most = 0;
    for (const Node& n : code) {
        d += n.op == Node::NUM || n.op == Node::REF || n.op == Node::ISLETTER ? 1
             : n.op == Node::IF                                               ? -2
             : unary(n.op)                                                    ? 0
                                                                              : -1;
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
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    long double st[MAXDEPTH];  // only what has been pushed is read
    int n = 0;
    for (const Node& k : code) {
        if (k.op == Node::NUM || k.op == Node::REF || k.op == Node::ISLETTER) {
            if (n == MAXDEPTH) return nan;  // code compile did not make
            long double v = k.num;
            if (k.op == Node::REF) v = values.value(k.ref);
            else if (k.op == Node::ISLETTER) v = upper(values.value(k.ref)) == (char)k.num ? 1 : 0;
            st[n++] = v;
            continue;
        }
        if (unary(k.op)) {
            if (n < 1) return nan;
            long double& a = st[n - 1];
            bool held = !std::isnan(a);
            if (k.op == Node::ABS) a = a < 0 ? -a : a;
            else if (k.op == Node::POS) a = !held ? nan : a > 0 ? 1 : 0;
            else if (k.op == Node::HELD) a = held ? 1 : 0;
            else a = held ? a : 0;
            continue;
        }
        int args = k.op == Node::IF ? 3 : 2;
        if (n < args) return nan;
        n -= args - 1;
        long double* a = st + n - 1;  // the operands, the result in a[0]
        switch (k.op) {
        case Node::ADD: a[0] += a[1]; break;
        case Node::SUB: a[0] -= a[1]; break;
        case Node::MUL: a[0] *= a[1]; break;
        // Under the strict rule a divisor that is no finite number (a total
        // beyond single precision) is no better than zero: its quotient,
        // even 0, would be made up.
        case Node::DIV: a[0] = !strict ? a[0] / a[1] : a[1] != 0 && std::isfinite(a[1]) ? a[0] / a[1] : nan; break;
        case Node::QUOT0:
            a[0] = strict ? (a[1] != 0 && std::isfinite(a[1]) ? a[0] / a[1] : nan) : a[1] != 0 ? a[0] / a[1] : 0;
            break;
        case Node::QUOTNAN: a[0] = a[1] != 0 && (!strict || std::isfinite(a[1])) ? a[0] / a[1] : nan; break;
        case Node::IF: a[0] = a[0] != 0 ? a[1] : a[2]; break;
        default: break;
        }
    }
    return n == 1 ? st[0] : nan;
}

std::string spreadsheet(const Code& code, const Cells& cells, bool strict) {
    // Each operand with its precedence: 1 sums, 2 products, 3 atoms.
    struct Part {
        std::string text;
        int prec;
    };
    std::vector<Part> st;
    auto wrap = [](const Part& p, int need) { return p.prec < need ? "(" + p.text + ")" : p.text; };
    for (const Node& k : code) {
        switch (k.op) {
        case Node::NUM: {
            int decimals = k.ref.index;
            long double scale = 1;
            for (int i = 0; i < decimals; ++i) scale *= 10;
            std::string s = std::to_string((long long)(k.num * scale + 0.5L));  // literals are not negative
            if (decimals > 0) {
                s.insert(0, std::string((size_t)std::max(0, decimals + 1 - (int)s.size()), '0'));
                s.insert(s.size() - (size_t)decimals, ".");
            }
            st.push_back({s, 3});
            break;
        }
        case Node::ABS: st.back() = {"ABS(" + st.back().text + ")", 3}; break;
        // Arithmetic on a cell holding "" is an error, as an undefined
        // figure's is; a comparison would take the text as larger.
        case Node::POS: st.back() = {"IF(" + st.back().text + "+0>0,1,0)", 3}; break;
        case Node::HELD: st.back() = {"IF(ISNUMBER(" + st.back().text + "),1,0)", 3}; break;
        case Node::ORZERO: st.back() = {"IF(ISNUMBER(" + st.back().text + ")," + st.back().text + ",0)", 3}; break;
        case Node::REF: st.push_back({cells.cell(k.ref), 3}); break;
        case Node::ISLETTER: st.push_back({cells.cell(k.ref) + "=\"" + std::string(1, (char)k.num) + "\"", 0}); break;
        case Node::ADD:
        case Node::SUB:
        case Node::MUL:
        case Node::DIV: {
            Part b = st.back();
            st.pop_back();
            Part a = st.back();
            st.pop_back();
            bool sum = k.op == Node::ADD || k.op == Node::SUB;
            int prec = sum ? 1 : 2;
            const char* op = k.op == Node::ADD ? "+" : k.op == Node::SUB ? "-" : k.op == Node::MUL ? "*" : "/";
            // The right operand of an equal precedence keeps its grouping.
            st.push_back({wrap(a, prec) + op + wrap(b, prec + 1), prec});
            break;
        }
        case Node::QUOT0:
        case Node::QUOTNAN: {
            Part b = st.back();
            st.pop_back();
            Part a = st.back();
            st.pop_back();
            if (strict && k.op == Node::QUOT0) {
                st.push_back({wrap(a, 2) + "/" + wrap(b, 3), 2});
                break;
            }
            std::string zero = k.op == Node::QUOT0 ? "0" : "NA()";
            st.push_back({"IF(" + b.text + "=0," + zero + "," + wrap(a, 2) + "/" + wrap(b, 3) + ")", 3});
            break;
        }
        case Node::IF: {
            Part no = st.back();
            st.pop_back();
            Part yes = st.back();
            st.pop_back();
            Part cond = st.back();
            st.pop_back();
            st.push_back({"IF(" + cond.text + "," + yes.text + "," + no.text + ")", 3});
            break;
        }
        }
    }
    return st.size() == 1 ? st[0].text : "";
}
