// The table of formulas: its language, its evaluator and its spreadsheet
// printer, and the workbook's printed formulas read back and computed by a
// small spreadsheet of the test's own on random statements, every cell
// against the program's figure, so that a drift shows without LibreOffice.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "model/figures.h"
#include "report/report.h"
#include "streams.h"
#include "support.h"

namespace {

// ------------------------------------------------------------ the language

// Names a..e are lines 0..4, k the kind; printed as upper-case letters.
bool letters(std::string_view n, When w, Ref& out) {
    if (n.size() != 1) return false;
    if (n[0] == 'k') out = {Src::kind, 0, w};
    else if (n[0] >= 'a' && n[0] <= 'e') out = {Src::line, n[0] - 'a', w};
    else return false;
    return true;
}

struct Letters final : Cells, Values {
    long double v[5] = {};
    char kind = 'A';
    std::string cell(const Ref& r) const override {
        std::string c = r.src == Src::kind ? "K" : std::string(1, (char)('A' + r.index));
        return r.when == When::prev ? "P" + c : r.when == When::year1 ? "F" + c : c;
    }
    long double value(const Ref& r) const override { return r.src == Src::kind ? kind : v[r.index]; }
};

TEST(Formula, PrintsWithTheGroupingItComputesIn) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"a-b-c", "A-B-C"},
        {"a-(b-c)", "A-(B-C)"},
        {"(a+b)*c", "(A+B)*C"},
        {"a*b+c*d", "A*B+C*D"},
        {"a/(b*c)", "A/(B*C)"},
        {"(1-a)*b", "(1-A)*B"},
        {"Q(a+b;c)", "IF(C=0,0,(A+B)/C)"},
        {"Q(a;b-c)", "IF(B-C=0,0,A/(B-C))"},
        {"Q(a*b;c*d)", "IF(C*D=0,0,A*B/(C*D))"},
        {"U(a;b)", "IF(B=0,NA(),A/B)"},
        {"Q(365;Q(a;b))", "IF(IF(B=0,0,A/B)=0,0,365/IF(B=0,0,A/B))"},
        {"IF(k=\"m\";12;IF(k=\"Q\";4;1))", "IF(K=\"M\",12,IF(K=\"Q\",4,1))"},
        {"6.56*a+1.05*b+0.5", "6.56*A+1.05*B+0.5"},
        {"(a-PREV(a))/ABS(PREV(a))", "(A-PA)/ABS(PA)"},
        {"ABS(a)*ABS(b-c)", "ABS(A)*ABS(B-C)"},
        {"1-POS(a-b)", "1-IF(A-B+0>0,1,0)"},
        {"HELD(a/b)+N(a/b)", "IF(ISNUMBER(A/B),1,0)+IF(ISNUMBER(A/B),A/B,0)"},
    };
    Letters l;
    for (const Case& c : cases) {
        std::string why;
        Code code = compile(c.text, letters, &why);
        ASSERT_FALSE(code.empty()) << c.text << ": " << why;
        EXPECT_EQ(spreadsheet(code, l), c.printed) << c.text;
    }
    // Under the strict rule a zero divisor is the cell's own error, which the
    // caller turns into an empty cell.
    EXPECT_EQ(spreadsheet(compile("Q(365;Q(a;b))", letters), l, true), "365/(A/B)");
}

TEST(Formula, EvaluatesLeftToRightWithTheQuotientRules) {
    struct Case {
        const char* text;
        long double a, b, c;
        char kind;
        long double want;     // NaN: undefined
        bool strict = false;  // every quotient by zero undefined
    } cases[] = {
        {"a-b-c", 10, 4, 3, 'A', 3},
        {"a-(b-c)", 10, 4, 3, 'A', 9},
        {"a+b*c", 1, 2, 3, 'A', 7},
        {"Q(a;b)", 3, 4, 0, 'A', 0.75L},
        {"Q(a;b-c)", 3, 4, 4, 'A', 0},
        {"U(a;b-c)", 3, 4, 4, 'A', NAN},
        {"U(a;b)", 3, 4, 0, 'A', 0.75L},
        {"IF(k=\"M\";12;IF(k=\"Q\";4;1))", 0, 0, 0, 'm', 12},
        {"IF(k=\"M\";12;IF(k=\"Q\";4;1))", 0, 0, 0, 'Q', 4},
        {"IF(k=\"M\";12;IF(k=\"Q\";4;1))", 0, 0, 0, 'x', 1},
        // Extended precision: a single-precision sum would lose the 1.
        {"a+b-a", 16777216, 1, 0, 'A', 1},
        {"6.56*a+1.05*b", 1, 2, 0, 'A', 6.56L + 2.1L},
        {"(a-b)/ABS(b)", 1, -4, 0, 'A', 1.25L},
        {"Q(365;Q(a;b))", 3, 0, 0, 'A', 0},
        {"Q(365;Q(a;b))", 3, 0, 0, 'A', NAN, true},
        {"Q(365;Q(a;b))", 0, 5, 0, 'A', NAN, true},
        {"a/b", 3, 0, 0, 'A', NAN, true},
        {"a/c+b", 3, 1, 0, 'A', NAN, true},
        // A score's signal: above 0 only, undefined stays so; the counts of
        // the signals a file allows.
        {"POS(a-b)", 3, 2, 0, 'A', 1},
        {"POS(a-b)", 2, 2, 0, 'A', 0},
        {"POS(a-b)", 1, 2, 0, 'A', 0},
        {"POS(a/c)", 1, 2, 0, 'A', NAN, true},
        {"HELD(a/c)+HELD(a/b)", 1, 2, 0, 'A', 1, true},
        {"N(a/c)+N(a/b)", 1, 2, 0, 'A', 0.5L, true},
    };
    for (const Case& c : cases) {
        Letters l;
        l.v[0] = c.a, l.v[1] = c.b, l.v[2] = c.c, l.kind = c.kind;
        long double got = evaluate(compile(c.text, letters), l, c.strict);
        if (std::isnan((double)c.want)) EXPECT_TRUE(std::isnan((double)got)) << c.text;
        else EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(Formula, RefusesATextThatDoesNotRead) {
    for (const char* bad : {"", "a+", "zz", "a b", "Q(a)", "Q(a;b", "IF(a;1;2)", "IF(k=\"1\";1;2)", "SUM(a)",
                            "PREV(a+b)", "-a", "a+-b", "a*/b", "a)", "1.", "ABS(a;b)", "ABS a", "POS(a;b)", "N()"}) {
        std::string why;
        EXPECT_TRUE(compile(bad, letters, &why).empty()) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// ------------------------------------------------------------ the workbook

// One cell of a sheet as the workbook stores it.
struct Cell {
    std::string formula;  // without the '='; empty for a value
    bool text = false;
    std::string str;
    double num = 0;  // a number, or a formula's cached result
};
using Sheets = std::map<std::string, std::map<std::string, Cell>>;

std::string unxml(std::string s) {
    static const std::pair<const char*, const char*> ents[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (auto [e, c] : ents)
        for (size_t at; (at = s.find(e)) != std::string::npos;) s.replace(at, std::strlen(e), c);
    return s;
}

std::string part(const std::string& xlsx, const std::string& name) {
    EXPECT_EQ(shell("unzip -p " + shell_word(xlsx) + " " + name + " > part.xml").code, 0) << name;
    return slurp("part.xml");
}

// Every sheet's cells by sheet name and reference (sheets in the workbook's
// order are sheet1.xml, sheet2.xml, ...).
Sheets readbook(const std::string& xlsx) {
    Sheets book;
    std::string wb = part(xlsx, "xl/workbook.xml");
    static const std::regex sheet(R"re(<sheet name="([^"]*)")re");
    static const std::regex c(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(.*?)</c>))re");
    static const std::regex f("<f>([^<]*)</f>"), v("<v>([^<]*)</v>"), t("<t[^>]*>([^<]*)</t>");
    int n = 0;
    for (std::sregex_iterator i(wb.begin(), wb.end(), sheet), end; i != end; ++i) {
        auto& cells = book[unxml((*i)[1])];
        std::string xml = part(xlsx, "xl/worksheets/sheet" + std::to_string(++n) + ".xml");
        for (std::sregex_iterator j(xml.begin(), xml.end(), c); j != end; ++j) {
            Cell k;
            std::string attrs = (*j)[2], body = (*j)[3];
            EXPECT_EQ(attrs.find("t=\"s\""), std::string::npos) << "a shared string: the workbook is not streamed";
            std::smatch m;
            if (std::regex_search(body, m, f)) k.formula = unxml(m[1]);
            if (std::regex_search(body, m, v)) k.num = std::strtod(std::string(m[1]).c_str(), nullptr);
            if (std::regex_search(body, m, t)) k.text = true, k.str = unxml(m[1]);
            cells[(*j)[1]] = k;
        }
    }
    return book;
}

// A value of the small spreadsheet: a number or a text.
struct Val {
    double n = 0;
    std::string s;
    bool text = false;
};

// Computes one formula as a spreadsheet reads it, in double precision,
// each cell it names taken at its stored (cached) value.
struct Sheetcalc {
    const Sheets& book;
    std::string here;
    const char* p = nullptr;
    std::string error;

    Val fail(const std::string& why) {
        if (error.empty()) error = why + " at \"" + p + "\"";
        return {};
    }
    bool take(char c) {
        if (*p != c) return false;
        ++p;
        return true;
    }
    Val run(const std::string& f) {
        p = f.c_str();
        Val v = compare();
        if (*p) fail("end expected");
        return v;
    }
    Val compare() {
        Val a = sum();
        if (!take('=')) return a;
        Val b = sum();
        bool eq = a.text || b.text ? strcasecmp(a.s.c_str(), b.s.c_str()) == 0 && a.text == b.text : a.n == b.n;
        return {eq ? 1.0 : 0.0, "", false};
    }
    Val sum() {
        Val a = product();
        for (;;) {
            if (take('+')) a.n += product().n;
            else if (take('-')) a.n -= product().n;
            else return a;
        }
    }
    Val product() {
        Val a = atom();
        for (;;) {
            if (take('*')) a.n *= atom().n;
            else if (take('/')) a.n /= atom().n;
            else return a;
        }
    }
    Val atom() {
        if (take('(')) {
            Val v = compare();
            if (!take(')')) return fail("')' expected");
            return v;
        }
        if (take('"')) {
            Val v{0, "", true};
            while (*p && *p != '"') v.s += *p++;
            take('"');
            return v;
        }
        if (*p >= '0' && *p <= '9') {
            char* e;
            double d = std::strtod(p, &e);
            p = e;
            return {d, "", false};
        }
        if (std::strncmp(p, "IF(", 3) == 0) {
            p += 3;
            Val c = compare();
            if (!take(',')) return fail("',' expected");
            Val a = compare();
            if (!take(',')) return fail("',' expected");
            Val b = compare();
            if (!take(')')) return fail("')' expected");
            return c.n != 0 ? a : b;
        }
        if (std::strncmp(p, "NA()", 4) == 0) {
            p += 4;
            return {NAN, "", false};
        }
        std::string sheet = here;
        if (take('\'')) {
            sheet.clear();
            while (*p && *p != '\'') sheet += *p++;
            if (!take('\'') || !take('!')) return fail("a sheet reference expected");
        }
        std::string ref;
        for (; (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '$'; ++p)
            if (*p != '$') ref += *p;
        if (ref.empty()) return fail("a cell expected");
        auto s = book.find(sheet);
        if (s == book.end()) return fail("no sheet " + sheet);
        auto k = s->second.find(ref);
        if (k == s->second.end()) return {0, "", false};  // an empty cell
        return {k->second.num, k->second.str, k->second.text && k->second.formula.empty()};
    }
};

// The statements of a fixture with every figure, the periods and the kind
// drawn at random: zeros often, so that the quotients' zero rule shows.
std::string randomfile(std::mt19937& rng) {
    std::string bytes = fixture("views3.61");
    size_t line = bytes.find('\n') + 1;
    std::string head = bytes.substr(0, line), out;
    std::vector<std::string> fields;
    for (size_t at = line, bar; (bar = bytes.find('|', at)) != std::string::npos; at = bar + 1)
        fields.push_back(bytes.substr(at, bar - at));
    std::uniform_int_distribution<int> pick(0, 99), big(-200000, 9000000), rate(0, 1500);
    fields[0] = std::to_string(1 + pick(rng) % 3);
    fields[1] = std::string(1, "AMQmqX"[pick(rng) % 6]);
    for (size_t i = 2; i < fields.size(); ++i) {
        int r = pick(rng);
        bool israte = i + 2 >= fields.size();
        fields[i] = r < 12 ? "0" : israte ? std::to_string(rate(rng) / 100.0).substr(0, 5) : std::to_string(big(rng));
    }
    for (const std::string& f : fields) out += f + "|";
    return head + out + "\r\n";
}

TEST(WorkbookFormulas, EveryFormulaCellComputesToTheProgramsFigureFromTheCellsItNames) {
    // Few files are laid out as the screens, many as tables.
    for (int files : {3, 12}) {
        SCOPED_TRACE(std::to_string(files) + " files");
        Scratch s("kvformulas-");
        std::mt19937 rng(1000 + files);
        std::vector<Report> reps;
        for (int i = 0; i < files; ++i) {
            std::string name = "RN" + std::to_string(10 + i) + "61";
            spit(name, randomfile(rng));
            Report r;
            std::string why;
            ASSERT_TRUE(buildreport(name.c_str(), nullptr, r, why)) << why;
            reps.push_back(r);
        }
        FILE* f = std::fopen("out.xlsx", "w");
        ASSERT_TRUE(f);
        ASSERT_EQ(streamed(xlsxstream, reps, f), 0);
        ASSERT_EQ(std::fclose(f), 0);
        app_reset();

        Sheets book = readbook("out.xlsx");
        // Each file (up to eight) or the tables have the further analysis
        // too, whose formulas LibreOffice checks (test_views).
        ASSERT_EQ(book.size(), files > 8 ? 4u : 4u * files);
        int checked = 0;
        for (const auto& [name, cells] : book)
            for (const auto& [ref, cell] : cells) {
                if (cell.formula.empty() || name.ends_with("Analysis")) continue;
                Sheetcalc calc{book, name};
                double x = calc.run(cell.formula).n;
                ASSERT_EQ(calc.error, "") << name << "!" << ref << ": " << cell.formula;
                EXPECT_NEAR(x, cell.num, 1e-6 * std::max(1.0, std::fabs(cell.num)))
                    << name << "!" << ref << ": " << cell.formula;
                ++checked;
            }
        EXPECT_GT(checked, 100 * files);
    }
}

}  // namespace
