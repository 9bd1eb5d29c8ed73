// The report against the screens: the same data files recalled and shown
// in a whole session on the virtual console, every window compared with
// the text report line for line; and the Report value itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/report.h"
#include "streams.h"
#include "support.h"

using namespace session;

namespace {

// A data file's bytes: re, report, the texts per period, the rates.
std::string datafile(const char* re, const char* kind, const std::vector<std::vector<std::string>>& years,
                     const char* sint, const char* lint) {
    std::string s = std::string("NAME FILE \r\n") + re + "|" + kind + "|";
    for (auto& y : years)
        for (int k = 0; k < 27; ++k) s += (k < (int)y.size() ? y[k] : "0") + "|";
    return s + sint + "|" + lint + "|\r\n";
}

// The window's inside as the text report lays it out: rows from 1 to the
// last one with text, trailing blanks dropped.
std::string window(int top, int rows) {
    std::vector<std::string> v;
    for (int y = 1; y <= rows; ++y) v.push_back(trimmed(top + y, 3, 76));
    while (!v.empty() && v.back().empty()) v.pop_back();
    std::string s;
    for (auto& r : v) s += r + "\n";
    return s;
}

// The lines of one section of the text report: after its title line, up
// to the blank line before the next title (or the end).
std::string section(const std::string& text, const std::string& title, const std::string& next) {
    size_t a = text.find("\n" + title + "\n");
    if (a == std::string::npos) return "(no " + title + ")";
    a += title.size() + 2;
    size_t b = next.empty() ? text.size() : text.find("\n\n" + next + "\n", a);
    if (b == std::string::npos) return "(no end of " + title + ")";
    return text.substr(a, b - a + 1);
}

std::string render(const Report& r, const RepStream& writer) {
    char* buf = nullptr;
    size_t n = 0;
    FILE* f = open_memstream(&buf, &n);
    streamed(writer, {r}, f);
    std::fclose(f);
    std::string s(buf, n);
    std::free(buf);
    return s;
}

struct Screens {
    std::string assets, liabilities, income, ratios, capital, profit;
};

// Recalls file NAME61 on the statement screens, passes every field, shows
// the ratios, runs the growth Entry (from the statements, or from the
// growth file GNAM62 through its input screen) and shows the projection;
// each window is taken while it is whole on the screen.
Screens session_of(const char* name, int periods, const char* gname) {
    Screens s;
    auto pass = [&](size_t lines, size_t extra) {
        std::string k;
        for (size_t i = 0; i < lines * periods + extra; ++i) k += "\r";
        return k;
    };
    // Each screen's first pass ends with Y to "Any changes": its second
    // pass starts with the window whole and every total shown.
    std::string keys = START + FINANCIALS + "\r" + name + "\r\r" + pass(10, 0) + "y";
    std::string growth = gname ? std::string("S") + gname + " " + std::string(29, '\r') + " " : "F ";
    std::vector<Stage> stages = {
        [&] {
            s.assets = window(2, 21);
            vcon::type(pass(10, 0) + "\r" + pass(9, 0) + "y");
        },
        [&] {
            s.liabilities = window(2, 21);
            vcon::type(pass(9, 0) + "\r" + pass(8, 2) + "y");
        },
        [&] {
            s.income = window(1, 22);
            vcon::type(pass(8, 2) + "\r" + "\r" + " " + "\r");
        },
        [&] {
            s.ratios = window(2, 21);
            vcon::type(" g\r\r" + growth + "d\r");
        },
        [&] {
            s.capital = window(2, 21);
            vcon::type(" ");
        },
        [&] {
            s.profit = window(2, 21);
            vcon::type(" ");
        },
    };
    EXPECT_EQ(play(keys, stages), CON_EXIT_EOF);
    return s;
}

// The screens show a figure that rounds to zero from below as "-0.00", as
// their printf forms do; the report never shows a negative zero, in the
// same columns (a percentage starts where the screen's does).
std::string unsignedzeros(std::string screen) {
    for (size_t at; (at = screen.find("-0.00%")) != std::string::npos;) screen.replace(at, 6, "0.00% ");
    for (const char* neg : {" -0.00", " -0 ", " -0\n"})
        for (size_t at; (at = screen.find(neg)) != std::string::npos;) screen[at + 1] = ' ';
    for (size_t at; (at = screen.find(" \n")) != std::string::npos;) screen.erase(at, 1);
    return screen;
}

void crosscheck(const char* name, int periods, const char* gname) {
    Screens s = session_of(name, periods, gname);
    app_reset();
    Report r;
    std::string why;
    ASSERT_TRUE(buildreport(name, gname, r, why)) << why;
    std::string text = render(r, textstream);
    std::string g = "GROWTH PROJECTION (inputs from " + r.growsrc + ")";
    EXPECT_EQ(section(text, "ASSETS", "LIABILITIES"), s.assets);
    EXPECT_EQ(section(text, "LIABILITIES", "INCOME STATEMENT"), s.liabilities);
    EXPECT_EQ(section(text, "INCOME STATEMENT", "RATIOS"), s.income);
    EXPECT_EQ(section(text, "RATIOS", "FURTHER ANALYSIS"), unsignedzeros(s.ratios));
    std::string grow = section(text, g, "");
    size_t cut = grow.find("\n\nPROFITABILITY ");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(grow.substr(0, cut + 1), unsignedzeros(s.capital));
    EXPECT_EQ(grow.substr(cut + 2), unsignedzeros(s.profit));
}

}  // namespace

TEST(ReportAgainstScreens, EveryWindowFigureForFigure) {
    struct Case {
        const char* what;
        const char* name;
        int periods;
        std::string bytes;
        const char* gname;
    } cases[] = {
        {"three quarters, texts read in part", "TRIO", 3, fixture("trio3.61"), nullptr},
        {"the same with the growth file", "TRIO", 3, fixture("trio3.61"), "GRO "},
        {"two months, an infinity and undefined ratios", "HUGE", 2,
         datafile("2", "m",
                  {{"1e39", "5", "300", "1", "0", "0",    "0",     "10", "-1e39", "0", "0",     "0",   "0",
                    "0",    "0", "0",   "0", "0", "1000", "999.5", "3",  "4",     "0", "-1e39", "1e39"},
                   {"12345678", "0.004", "1e-3", "-0", "7e12", "", "x", "99999999", "-9999999"}},
                  "12.5", "n/a"),
         nullptr},
        {"one year, figures wider than their cells", "WIDE", 1,
         datafile("1", "A",
                  {{"99999999", "-9999999", "1e9",   "0",   "5e8", "1",   "2", "3", "4", "5", "6", "7", "8", "9",
                    "10",       "11",       "0.001", "-12", "100", "250", "3", "4", "5", "6", "7", "8", "9"}},
                  "1e30", "-5"),
         nullptr},
        {"a kind other than A, M or Q counts as annual", "KNDX", 2,
         datafile("2", "x",
                  {{"10", "0", "1200", "0", "50", "0", "0", "0", "0",   "0",
                    "5",  "7", "0",    "0", "0",  "0", "9", "0", "100", "40"},
                   {"20", "0", "600", "0", "20", "0", "0", "0", "0",   "0",
                    "5",  "7", "0",   "0", "0",  "0", "9", "0", "300", "90"}},
                  "6", "7"),
         nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        Scratch dir;
        spit(std::string(c.name) + "61", c.bytes);
        spit("GRO 62", fixture("gro.62"));
        crosscheck(c.name, c.periods, c.gname);
    }
}

TEST(ReportValue, InfinitiesStayAndTheReadingNeverWrites) {
    fresh();
    Scratch dir;
    std::string bytes = datafile("1", "q", {{"1e39"}}, "8", "9");
    spit("INF 61", bytes);
    Report r;
    std::string why;
    ASSERT_TRUE(buildreport("inf", nullptr, r, why)) << why;
    EXPECT_EQ(r.path, "INF 61");
    EXPECT_EQ(r.kind, 'Q');
    EXPECT_EQ(r.mult, 4);
    EXPECT_EQ(r.periods, 1);
    EXPECT_EQ(r.lines.size(), 40u);
    EXPECT_EQ(r.lines[0].text[0], "1e39");
    EXPECT_TRUE(std::isinf(r.lines[0].value[0]));
    EXPECT_EQ(r.growsrc, "statements");
    EXPECT_EQ(slurp("INF 61"), bytes);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"INF 61"});
}

TEST(ReportValue, TheKindOfPeriodIsOneRuleInEveryWriter) {
    // Sales 100 and receivables 1200: Receivables/Sales (Annualized) is 12
    // over the factor.
    struct Case {
        const char* typed;
        char kind;
        int mult;
        const char* name;
    } cases[] = {
        {"q", 'Q', 4, "quarterly"}, {"M", 'M', 12, "monthly"}, {"a", 'A', 1, "annual"},
        {"x", 'A', 1, "annual"},    {" ", 'A', 1, "annual"},   {"", 'A', 1, "annual"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string("kind \"") + c.typed + "\"");
        fresh();
        Scratch dir;
        std::vector<std::string> year(27, "0");
        year[2] = "1200";
        year[18] = "100";
        spit("KIND61", datafile("1", c.typed, {year}, "8", "9"));
        Report r;
        std::string why;
        ASSERT_TRUE(buildreport("kind", nullptr, r, why)) << why;
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.mult, c.mult);
        EXPECT_EQ(r.ratios[7].value[0], 12.0f / (float)c.mult);
        std::string text = render(r, textstream);
        EXPECT_EQ(text.substr(0, text.find('\n')), std::string("KIND61: 1 period, ") + c.name +
                                                       " figures (annualised by " + std::to_string(c.mult) + ")");
        auto f = nlohmann::json::parse(render(r, jsonstream))["files"][0];
        EXPECT_EQ(f["period_kind"], std::string(1, c.kind));
        EXPECT_EQ(f["period_name"], c.name);
        EXPECT_EQ(f["annualising_factor"], c.mult);
    }
}

TEST(ReportValue, ReasonsNameTheFile) {
    fresh();
    Scratch dir;
    spit("EMPT61", "EMPT FILE \r\n");
    fs::create_directory("DIRS61");
    spit("GOOD61", datafile("1", "A", {{"1"}}, "0", "0"));
    struct Case {
        const char* name;
        const char* gname;
        const char* why;
    } cases[] = {
        {"nof", nullptr, "NOF 61: No such file or directory"},
        {"empt", nullptr, "EMPT61: not a data file (no data line)"},
        {"dirs", nullptr, "DIRS61: Is a directory"},
        {"sub/GOOD61", nullptr, "sub/GOOD61: No such file or directory"},
        {"./EMPT61", nullptr, "./EMPT61: not a data file (no data line)"},
        {"./a-very-long-name", nullptr, "./a-very-long-name: No such file or directory"},
        {"good", "nog", "NOG 62: No such file or directory"},
    };
    for (auto& c : cases) {
        Report r;
        std::string why;
        EXPECT_FALSE(buildreport(c.name, c.gname, r, why)) << c.name;
        EXPECT_EQ(why, c.why);
    }
    Report r;
    std::string why;
    EXPECT_TRUE(buildreport(fs::current_path().string().append("/GOOD61").c_str(), nullptr, r, why)) << why;
    EXPECT_EQ(fs::current_path(), dir.dir);
}
