// What the text, CSV and JSON reports say, through the real program: wide
// figures whole, a field's bytes as the screens show them, keys, units and
// plain figures in the CSV, typed values as read, and text cells that a
// spreadsheet takes as text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "report/analysis.h"
#include "report/cli.h"
#include "report/report.h"
#include "support.h"

namespace {

using nlohmann::json;

// A statements file of three periods: texts[t][k] is line k (the file's
// order) of period t, every other line 0.
std::string datafile(const std::vector<std::map<int, std::string>>& texts, const std::string& sint = "8",
                     const std::string& lint = "9") {
    std::string s = "DATA FILE \r\n3|A|";
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 27; ++k) {
            bool typed = t < (int)texts.size() && texts[t].count(k);
            s += (typed ? texts[t].at(k) : "0") + "|";
        }
    return s + sint + "|" + lint + "|\r\n";
}

// The code points of a UTF-8 text; false when it is not well-formed.
bool utf8(const std::string& s, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
        }
        static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        out += cp;
        i += n;
    }
    return true;
}

// The bidirectional controls, which reorder the text around them.
const char32_t BIDI[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                         0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};

bool bidi(char32_t c) { return std::find(std::begin(BIDI), std::end(BIDI), c) != std::end(BIDI); }

// Why an output is not valid UTF-8 free of control characters, the
// bidirectional ones included (line ends and the characters in `allowed`
// aside); "" when it is.
std::string unclean(const std::string& s, const char32_t* allowed = U"\n") {
    std::u32string cps;
    if (!utf8(s, cps)) return "not valid UTF-8";
    for (char32_t c : cps)
        if ((c < 0x20 || (c >= 0x7F && c < 0xA0) || bidi(c)) &&
            std::u32string_view(allowed).find(c) == std::u32string_view::npos)
            return "control character U+" + std::to_string((unsigned)c);
    return "";
}

// The UTF-8 of a character from U+0080 to U+FFFF.
std::string utf8of(char32_t cp) {
    if (cp < 0x800) return {(char)(0xC0 | (cp >> 6)), (char)(0x80 | (cp & 0x3F))};
    return {(char)(0xE0 | (cp >> 12)), (char)(0x80 | ((cp >> 6) & 0x3F)), (char)(0x80 | (cp & 0x3F))};
}

// The byte whose glyph the screens show as cp.
int glyphbyte(char32_t cp) {
    for (int b = 1; b < 256; ++b)
        if (cp437_unicode[b] == cp) return b;
    return -1;
}

std::vector<std::vector<std::string>> csvrows(const std::string& s) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') cell += s[++i];
            else if (c == '"') quoted = false;
            else cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(cell), cell.clear();
        } else if (c == '\n') {
            rows.back().push_back(cell), cell.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace

// The screen wraps a 9-character figure or text at the window's edge; the
// text report has no frame and prints it whole, in every statement section.
TEST(OutputText, NineCharacterFiguresInTheLastColumnArePrintedWhole) {
    Scratch d;
    // Year 3: Cash, Short-Term Debt and Sales typed with 9 characters; the
    // current assets total 110000000.
    spit("WIDE61",
         datafile(
             {{}, {}, {{0, "-14544804"}, {1, "110000000"}, {2, "14544804"}, {10, "-14544804"}, {18, "123456789"}}}));
    Ran r = korvanta("report wide");
    ASSERT_EQ(r.code, 0) << r.err;
    const struct {
        const char* label;
        const char* figure;
    } rows[] = {
        {"  Cash  ", "-14544804"},
        {"  Marketable Securities  ", "110000000"},
        {"\nTOTAL CURRENT ASSETS  ", "110000000"},
        {"  Short-Term Debt  ", "-14544804"},
        {"  Sales  ", "123456789"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        size_t at = r.out.find(row.label);
        ASSERT_NE(at, std::string::npos);
        at = r.out.rfind('\n', at + 1) + 1;
        std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        // Year 3's column starts at the window's column 69.
        EXPECT_EQ(line.substr(std::min<size_t>(68, line.size())), row.figure) << line;
    }
}

// No two figures of the text report touch, in any section: a figure is at
// most 9 characters, so a longer word with a digit in it, or a percent
// sign, n/a or a digit run into the next figure's sign or digit, is two
// figures read as one. A random mix of sizes and signs over three periods,
// and the widest change beside the widest share.
TEST(OutputText, EveryFigureStandsApartFromTheNext) {
    Scratch d;
    std::mt19937 rng(20270104);
    auto typed = [&]() -> std::string {
        switch (rng() % 6) {
        case 0: return "0";
        case 1: return std::to_string(rng() % 100);
        case 2: return std::to_string(rng() % 1000000);
        case 3: return "-" + std::to_string(rng() % 10000000);
        default: return std::to_string(rng() % 100000000);
        }
    };
    std::string names;
    for (int f = 0; f < 30; ++f) {
        std::vector<std::map<int, std::string>> texts(3);
        for (auto& period : texts)
            for (int k = 0; k < 27; ++k) period[k] = typed();
        std::string name = "R" + std::to_string(100 + f);
        spit(name + "61", datafile(texts));
        names += " " + name;
    }
    // Cash 1, 44860, 99999999 and -9999999: 9-character changes and shares.
    spit("WIDE61", datafile({{{0, "99999999"}}, {{0, "44860"}}, {{0, "1"}}}));
    spit("WNEG61", datafile({{{0, "-9999999"}}, {{0, "44860"}}, {{0, "1"}}}));
    Ran r = korvanta("report" + names + " wide wneg");
    ASSERT_EQ(r.code, 0) << r.err;
    // A token that starts like a figure is one figure, or two that touch.
    const std::regex one("-?([0-9]+(\\.[0-9]*)?(e[-+]?[0-9]+)?|inf)%?|nan|n/a");
    std::istringstream lines(r.out);
    int bad = 0;
    for (std::string line; std::getline(lines, line) && bad < 10;) {
        if (line.find("(annualised by") != std::string::npos || line.rfind("n/a: ", 0) == 0) continue;
        std::istringstream words(line);
        for (std::string w; words >> w;)
            // A label's own words may hold a figure in parentheses: "(above -1.78)".
            if (std::strchr("-0123456789in", w[0]) && !std::regex_match(w, one) && w != "-" && w.back() != ')' &&
                w.find_first_of("0123456789/") != std::string::npos) {
                ADD_FAILURE() << "\"" << w << "\" in: " << line;
                ++bad;
            }
    }
}

// A field's bytes reach every output as the screens show them (code page
// 437, written as UTF-8), the upper half's C1 range too, which an 8-bit
// terminal takes as control sequences. A path's own
// UTF-8 stays; its control characters show as the screens' glyphs. JSON
// keeps every byte recoverable.
TEST(OutputText, FieldBytesShowAsTheScreensShowThem) {
    Scratch d;
    const std::string raw =
        "\x9b"
        "2J\x9d"
        "0;T\x82\xff";  // CSI, OSC, e acute, NBSP
    const std::string dir = "caf\xc3\xa9\x1b[31m";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/ODD 61";
    spit(path, datafile({{{0, raw}, {1, "1"}}},
                        "\x9b"
                        "5",
                        "9"));
    const std::string shown = "\u00a22J\u00a50;T\u00e9\u00a0";
    const std::string shownpath = "caf\u00e9\u2190[31m/ODD 61";

    for (const char* format : {"text", "csv", "json", "html"}) {
        SCOPED_TRACE(format);
        Ran r = korvanta("report " + shell_word(path) + " -f " + format);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(unclean(r.out, std::strcmp(format, "csv") == 0 ? U"\r\n" : U"\n"), "");
        EXPECT_NE(r.out.find(shownpath), std::string::npos);
        if (std::strcmp(format, "csv") != 0) {
            EXPECT_NE(r.out.find(shown), std::string::npos);
        }
    }

    json f = json::parse(korvanta("report " + shell_word(path) + " -f json").out)["files"][0];
    std::u32string cps;
    ASSERT_TRUE(utf8(f["statements"][0]["text"][0].get<std::string>(), cps));
    std::string back;
    for (char32_t c : cps) back += (char)glyphbyte(c);
    EXPECT_EQ(back, raw);
    EXPECT_EQ(f["rates"]["short"]["text"], "\u00a25");

    Ran c = korvanta("check " + shell_word(path));
    EXPECT_EQ(c.code, EXIT_FOUND);
    EXPECT_EQ(unclean(c.out), "");
    EXPECT_NE(c.out.find(shownpath + ": ASSETS row 2 \"Cash\", Present Year: \"" + shown + "\" is read as 0"),
              std::string::npos)
        << c.out;
    Ran e = korvanta("report " + shell_word(dir + "/NONE61"));
    EXPECT_EQ(e.err, "korvanta: caf\u00e9\u2190[31m/NONE61: No such file or directory\n");
}

// A bidirectional control in a path (U+202E, say) would reorder the name
// around it wherever it is shown: every output and every error line shows
// its bytes as the screens' glyphs, as it shows a control byte.
TEST(OutputText, BidiControlsInAPathShowAsGlyphs) {
    Scratch d;
    for (char32_t cp : BIDI) {
        const std::string dir = "co" + utf8of(cp) + "rp";
        SCOPED_TRACE((unsigned)cp);
        mkdir(dir.c_str(), 0755);
        copy_fixture("trio3.61", dir + "/TRIO61");
        std::string shown = "co" + screentext(utf8of(cp)) + "rp";
        if (cp == 0x202E) {
            EXPECT_EQ(shown, "co\u0393\u00c7\u00abrp");
        }
        const std::string path = shell_word(dir + "/TRIO61");
        std::vector<Ran> runs = {korvanta("check " + path)};
        if (cp == 0x202E)
            for (const char* format : {"text", "csv", "json", "html"}) {
                runs.push_back(korvanta("report " + path + " -f " + format));
                // compare's text heads a column by the file's own name.
                if (std::strcmp(format, "text") != 0) runs.push_back(korvanta("compare " + path + " -f " + format));
            }
        for (const Ran& r : runs) {
            EXPECT_LE(r.code, EXIT_FOUND) << r.err;
            EXPECT_EQ(unclean(r.out, U"\r\n\f"), "");
            EXPECT_NE(r.out.find(shown), std::string::npos) << r.out.substr(0, 200);
        }
        const struct {
            std::string args, err;
        } errors[] = {
            {"report " + shell_word(dir + "/NONE61"), "korvanta: " + shown + "/NONE61: No such file or directory\n"},
            {"-C " + shell_word(dir + "/none") + " list", "korvanta: " + shown + "/none: No such file or directory\n"},
            {"report " + path + " -f " + shell_word(dir),
             "korvanta: unknown format '" + shown + "' (text, csv, json, html or xlsx); see 'korvanta --help'\n"},
            {"import -n abcd " + shell_word(dir + "/none.csv"), shown + "/none.csv"},
            {"import -n " + shell_word(dir) + " x.csv", "korvanta: import: -n takes a name"},
        };
        for (const auto& e : errors) {
            Ran r = korvanta(e.args);
            EXPECT_NE(r.code, 0) << e.args;
            EXPECT_EQ(unclean(r.err), "") << e.args;
            EXPECT_NE(r.err.find(e.err), std::string::npos) << e.args << ": " << r.err;
        }
    }
}

// Every CSV row has the line's key (unique in its file, the same keys as
// JSON's), its unit, the periods and the projection's years in columns of
// their own, and figures of fewer than 10 digits without an exponent.
TEST(OutputCsv, EveryRowHasAKeyAUnitAndPlainFigures) {
    Scratch d;
    spit("KEYS61", datafile({{{0, "100000"}, {1, "1e5"}, {18, "250000"}, {19, "100000"}},
                             {{0, "123456789"}, {18, "0.000125"}},
                             {{0, "1e12"}}},
                            "7.5", "10"));
    Ran r = korvanta("report keys -f csv");
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = csvrows(r.out);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"file", "section", "key", "label", "unit", "period1", "period2",
                                                 "period3", "year1", "year2", "year3", "year4", "year5", "note"}));
    std::set<std::string> further;  // their units and empty cells are the analysis tests' to check
    for (const FigDef& f : figtable()) further.insert(f.key);
    std::map<std::string, std::vector<std::string>> bykey;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 14u) << i;
        EXPECT_TRUE(bykey.emplace(rows[i][2], rows[i]).second) << "key " << rows[i][2] << " twice";
        if (further.count(rows[i][2])) continue;
        static const std::set<std::string> units = {"amount", "fraction", "percent", "times", "days"};
        EXPECT_TRUE(units.count(rows[i][4])) << rows[i][2] << ": " << rows[i][4];
        bool proj = rows[i][1] == "CAPITALIZATION" || rows[i][1] == "PROFITABILITY";
        bool rate = rows[i][2] == "sint" || rows[i][2] == "lint";
        for (int c = 5; c < 13; ++c) {
            const std::string& v = rows[i][c];
            // The projection fills the years, a rate the first period,
            // every other row the periods.
            bool filled = proj ? c >= 8 : rate ? c == 5 : c < 8;
            EXPECT_NE(v.empty(), filled) << rows[i][2] << " column " << rows[0][c];
            double x = std::strtod(v.c_str(), nullptr);
            if (x == std::floor(x) && std::fabs(x) < 1e9) {
                EXPECT_EQ(v.find_first_of("eE"), std::string::npos) << rows[i][2] << ": " << v;
            }
        }
    }

    const struct {
        const char* key;
        const char* unit;
        int column;
        const char* figure;
    } want[] = {
        {"cash", "amount", 5, "100000"},
        {"cash", "amount", 6, "123456789"},
        {"cash", "amount", 7, "1e+12"},
        {"marksec", "amount", 5, "100000"},
        {"totcuras", "amount", 5, "200000"},
        {"grossale", "amount", 6, "0.000125"},
        {"sint", "percent", 5, "7.5"},
        {"lint", "percent", 5, "10"},
        {"current_ratio", "times", 0, nullptr},
        {"days_sales_in_receivables", "days", 0, nullptr},
        {"return_on_sales", "fraction", 0, nullptr},
        {"proj_short_term_rate", "percent", 0, nullptr},
        {"proj_debt_equity", "times", 0, nullptr},
        {"proj_total_equity", "amount", 0, nullptr},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.key);
        ASSERT_TRUE(bykey.count(w.key));
        EXPECT_EQ(bykey[w.key][4], w.unit);
        if (w.figure) {
            EXPECT_EQ(bykey[w.key][w.column], w.figure);
        }
    }
    EXPECT_EQ(std::strtoll(bykey["cash"][5].c_str(), nullptr, 10), 100000);

    // JSON names the same lines by the same keys.
    json f = json::parse(korvanta("report keys -f json").out)["files"][0];
    std::set<std::string> jkeys;
    for (const char* part : {"statements", "totals", "ratios", "analysis"})
        for (const json& o : f[part]) jkeys.insert(o["key"].get<std::string>());
    for (const json& o : f["projection"]["rows"]) jkeys.insert(o["key"].get<std::string>());
    for (const char* rate : {"short", "long"}) jkeys.insert(f["rates"][rate]["key"].get<std::string>());
    std::set<std::string> ckeys;
    for (const auto& [k, row] : bykey) ckeys.insert(k);
    EXPECT_EQ(jkeys, ckeys);
    EXPECT_EQ(f["ratios"][4]["unit"], "times");
    EXPECT_EQ(f["projection"]["rows"][6]["unit"], "percent");
}

// A typed line's value is the text as read, not narrowed to single
// precision; the totals stay the program's single-precision figures.
TEST(OutputCsv, TypedLinesAsReadTotalsAsComputed) {
    Scratch d;
    spit("WIDE61", datafile({{{0, "16777217"}, {1, "1"}, {2, "0.1"}, {7, "123456789"}}}));
    Ran c = korvanta("report wide -f csv");
    Ran j = korvanta("report wide -f json");
    ASSERT_EQ(c.code, 0) << c.err;
    ASSERT_EQ(j.code, 0) << j.err;
    json f = json::parse(j.out)["files"][0];
    std::map<std::string, std::string> csv, js;
    for (const auto& row : csvrows(c.out)) csv[row[2]] = row[5];
    for (const char* part : {"statements", "totals"})
        for (const json& o : f[part]) js[o["key"].get<std::string>()] = o["value"][0].dump();
    const struct {
        const char* key;
        const char* value;
    } want[] = {
        {"cash", "16777217"}, {"marksec", "1"}, {"accrec", "0.1"}, {"proppleq", "123456789"}, {"totcuras", "16777218"},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.key);
        EXPECT_EQ(csv[w.key], w.value);
        EXPECT_EQ(js[w.key], w.value);
    }
}

// A text cell that starts like a formula (=, +, -, @, a tab) is written so
// that a spreadsheet takes it as text: LibreOffice, told to evaluate
// formulas, makes none of the file names one, in the report's CSV or in
// compare's.
TEST(OutputCsv, FormulaLikeNamesStayText) {
    Scratch d;
    const std::vector<std::string> names = {"=1+2/TRIO61", "+1+2/TRIO61", "@SUM(1)/TRIO61", "=1+161"};
    std::string args;
    for (const std::string& name : names) {
        if (name.find('/') != std::string::npos) mkdir(name.substr(0, name.find('/')).c_str(), 0755);
        copy_fixture("trio3.61", name);
        args += " " + shell_word(name);
    }
    Ran r = korvanta("report" + args + " -f csv -o names.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    r = korvanta("compare" + args + " -f csv -o peers.csv");
    ASSERT_EQ(r.code, 0) << r.err;

    // A name the command line cannot take (one starting with '-') through
    // the writer itself.
    Report made;
    std::string why;
    ASSERT_TRUE(buildreport("=1+2/TRIO61", nullptr, made, why)) << why;
    for (const char* name : {"-1+2/TRIO61", "-x/TRIO61"}) {
        made.path = name;
        char* buf = nullptr;
        size_t n = 0;
        FILE* m = open_memstream(&buf, &n);
        ASSERT_EQ(csvstream.one(made, 0, m), 0);
        std::fclose(m);
        std::string s(buf, n);
        std::free(buf);
        EXPECT_EQ(s.rfind("\"'" + systext(name) + "\",ASSETS,cash,", 0), 0u) << s.substr(0, 60);
    }

    std::string soffice = on_path("soffice");
    ASSERT_FALSE(soffice.empty()) << "LibreOffice (soffice) is not on PATH: scripts/setup.sh installs it";
    fs::path prof = fs::absolute("lo-profile");
    fs::create_directories(prof / "user");
    // CSV import: comma, quote, UTF-8, from line 1, evaluate formulas.
    std::string cmd = "timeout -k 5 120 " + shell_word(soffice) + " -env:UserInstallation=file://" + prof.string() +
                      " --headless --norestore --nologo --infilter='Text - txt - csv (StarCalc):44,34,76,1,,1033,"
                      "false,true,false,false,false,-1,true' --convert-to fods --outdir out names.csv peers.csv "
                      ">lo.log 2>&1";
    ASSERT_EQ(shell(cmd).code, 0) << slurp("lo.log");
    for (const char* out : {"out/names.fods", "out/peers.fods"}) {
        SCOPED_TRACE(out);
        std::string sheet = slurp(out);
        ASSERT_NE(sheet.find("office:spreadsheet"), std::string::npos) << slurp("lo.log");
        EXPECT_EQ(sheet.find("table:formula="), std::string::npos);
        for (const std::string& name : names)
            EXPECT_NE(sheet.find("<text:p>&apos;" + name + "</text:p>"), std::string::npos) << name;
    }
}

// The reports' figure forms are the screens' own, byte for byte: ties
// rounded as printf rounds them, the widest fixed forms and the wide forms
// beyond them, over random bit patterns too; only a value that rounds to
// zero loses the minus sign the screens show ("-0.00" is "0.00").
TEST(OutputText, ReportFormsAreTheScreensForms) {
    std::vector<float> vs = {0.0f,     -0.0f,     0.5f,         1.5f,        2.5f,        -0.5f,       -0.4f,
                             0.125f,   0.375f,    -0.125f,      0.005f,      1.005f,      99999999.0f, -9999999.0f,
                             1e8f,     -1e8f,     123456789.0f, 999999.99f,  -999999.99f, 1e-40f,      3.4e38f,
                             INFINITY, -INFINITY, NAN,          16777217.0f, 0.994999f,   0.995f,      -99.995f};
    unsigned seed = 7;
    for (int i = 0; i < 50000; ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned bits = seed ^ (seed >> 7) << 16;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        vs.push_back(f);
        vs.push_back((float)(int)(seed % 2000001) / 100 - 10000);
    }
    auto unsigned0 = [](std::string t) {
        size_t minus = t.find('-');
        if (minus != std::string::npos && t.find_first_of("123456789") == std::string::npos &&
            t.find('0') != std::string::npos)
            t[minus] = ' ';
        return t;
    };
    for (float v : vs) {
        char w[10], d[10], p[16];
        wholetext(w, v);
        dectext(d, v);
        pcttext(p, sizeof p, v);
        ASSERT_EQ(wholeform(v), unsigned0(w)) << v;
        ASSERT_EQ(decform(v), unsigned0(d)) << v;
        ASSERT_EQ(trim(pctform(v)), trim(unsigned0(p))) << v;
    }
    for (float v : {-0.0f, -0.4f, -1e-30f}) EXPECT_EQ(trim(wholeform(v)), "0") << v;
    for (float v : {-0.0f, -0.004f, -1e-30f}) {
        EXPECT_EQ(trim(decform(v)), "0.00") << v;
        EXPECT_EQ(pctform(v), "0.00%") << v;
    }
    EXPECT_EQ(numtext(-0.0f), "0");
    EXPECT_EQ(numtext(-0.0), "0");
}

// Scripts and the importer read the outputs by their keys: the manual lists
// exactly the keys the CSV has.
TEST(OutputCsv, TheManualListsEveryKey) {
    Scratch d;
    copy_fixture("trio3.61", "TRIO61");
    Ran r = korvanta("report trio -f csv");
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> csv;
    auto rows = csvrows(r.out);
    for (size_t i = 1; i < rows.size(); ++i) csv.insert(rows[i][2]);

    std::string man = slurp(fs::path(KV_SOURCE_DIR) / "korvanta.1");
    size_t a = man.find("\n.SH KEYS\n");
    ASSERT_NE(a, std::string::npos);
    std::string keys = man.substr(a, man.find("\n.SH ", a + 1) - a);
    std::set<std::string> listed;
    static const std::regex line(R"(\n\.BR ([^\n]*))"), word(R"([a-z_][a-z_0-9]*)");
    for (std::sregex_iterator i(keys.begin(), keys.end(), line), end; i != end; ++i) {
        std::string l = (*i)[1];
        for (std::sregex_iterator w(l.begin(), l.end(), word); w != end; ++w) listed.insert(w->str());
    }
    listed.erase("and");
    // A further figure of every line and total is listed once, by the
    // prefix it puts before the line's key.
    for (auto it = csv.begin(); it != csv.end();) {
        bool family = false;
        for (const char* prefix : {"chg_share_", "chg_", "cs_"})
            if (it->rfind(prefix, 0) == 0 && listed.count(prefix) && listed.count(it->substr(std::strlen(prefix))))
                family = true;
        it = family ? csv.erase(it) : std::next(it);
    }
    for (const char* prefix : {"chg_share_", "chg_", "cs_"}) EXPECT_EQ(listed.erase(prefix), 1u) << prefix;
    EXPECT_EQ(listed, csv);
}

// On a terminal the text report parts two files by a blank line, not a
// form feed: a terminal gets no control character.
TEST(OutputText, ATerminalGetsNoFormFeed) {
    Scratch d;
    copy_fixture("trio3.61", "TRIO61");
    copy_fixture("default1.61", "ONE 61");
    Ran file = korvanta("report trio one");
    ASSERT_EQ(file.code, 0) << file.err;
    EXPECT_NE(file.out.find("\n\f\nONE 61: "), std::string::npos);
    ASSERT_FALSE(on_path("script").empty()) << "script (util-linux) is not on PATH";
    Ran tty = shell("script -qec " + shell_word(shell_word(KV_BINARY) + " report trio one") + " /dev/null");
    ASSERT_EQ(tty.code, 0) << tty.err;
    EXPECT_NE(tty.out.find("\r\n\r\nONE 61: "), std::string::npos);
    EXPECT_EQ(unclean(tty.out, U"\r\n"), "");
}
