// The further analysis: hand-worked figures, the statement shapes that break
// naive arithmetic, DuPont against the ratio report, and the text, CSV and
// JSON reports agreeing with the program's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "report/analysis.h"
#include "report/report.h"
#include "support.h"

namespace {

using Year = std::map<std::string, std::string>;

// A data file of these periods, each line by its key ("0" when not given).
std::string datafile(char kind, const std::vector<Year>& years) {
    std::string s = "HAND FILE \r\n" + std::to_string(years.size()) + "|" + kind + "|";
    for (const Year& y : years)
        for (const StmtLine& l : stmtline) {
            auto it = y.find(l.name);
            s += (it == y.end() ? "0" : it->second) + "|";
        }
    return s + "0|0|\r\n";
}

// A balanced company: assets 1500 = current liabilities 400 + long-term
// debt 300 + other long-term 100 + equity 700; sales 2000, EBIT 360,
// interest 60, taxes 80, so earnings after taxes 220.
Year hand() {
    return {{"cash", "100"},      {"marksec", "50"},     {"accrec", "300"},   {"doubtacc", "20"},  {"inventory", "200"},
            {"prepaidex", "30"},  {"other", "40"},       {"proppleq", "600"}, {"accdep", "100"},   {"invsub", "300"},
            {"notes", "100"},     {"accountpay", "150"}, {"accrued", "50"},   {"liother", "20"},   {"curldeb", "80"},
            {"longdebt", "300"},  {"othlong", "100"},    {"commonst", "400"}, {"retained", "300"}, {"grossale", "2000"},
            {"goodcost", "1200"}, {"operate", "400"},    {"deprec", "10"},    {"otherex", "50"},   {"intexpen", "60"},
            {"inctax", "80"},     {"divcash", "50"}};
}

Year with(Year y, const Year& changes) {
    for (const auto& [k, v] : changes) y[k] = v;
    return y;
}

struct Lab : Scratch {
    Lab() : Scratch("kvanalysis-") {}
    ~Lab() { app_reset(); }
};

Report build(const std::string& bytes, const char* name = "HAND61") {
    spit(name, bytes);
    Report r;
    std::string why;
    EXPECT_TRUE(buildreport(name, nullptr, r, why)) << why;
    return r;
}

int figindex(const std::string& key) {
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size(); ++k)
        if (tb[k].key == key) return (int)k;
    ADD_FAILURE() << "no figure " << key;
    return 0;
}

std::string shown(const Report& r, const std::string& key, int slot) {
    int k = figindex(key);
    return figshown(figtable()[k], r.figures[k].value[slot]);
}

// The statement shapes that break naive code, beside the hand-worked one.
const struct Shape {
    const char* name;
    Year changes;
} shapes[] = {
    {"zero equity", {{"commonst", "0"}, {"retained", "0"}}},
    {"zero sales", {{"grossale", "0"}}},
    {"negative equity", {{"retained", "-1000"}}},
};

TEST(Analysis, HandWorkedFiguresOneEach) {
    Lab lab;
    // Year 2 differs in cash (80) and sales (1600) only.
    Report r = build(datafile('A', {hand(), with(hand(), {{"cash", "80"}, {"grossale", "1600"}})}));
    const struct {
        const char* key;
        int slot;
        const char* want;
        const char* how;
    } cases[] = {
        {"dupont_net_margin", 0, "0.11", "220 / 2000"},
        {"dupont_asset_turnover", 0, "1.33", "2000 x 1 / 1500"},
        {"dupont_equity_multiplier", 0, "2.14", "1500 / 700"},
        {"dupont_return_on_equity", 0, "0.31", "0.11 x 1.3333 x 2.1429 = 220 / 700 = 0.3143"},
        {"cash_conversion_cycle", 0, "66",
         "280/2000 x 365 = 51.10, + 365 / (1200/200) = 60.83, - 150/1200 x 365 = 45.63"},
        {"ebit_interest_cover", 0, "6.00", "360 / 60"},
        {"ebt_interest_cover", 0, "5.00", "(360 - 60) / 60"},
        {"all_liabilities", 0, "800", "400 + 300 + 100"},
        {"debt_ratio", 0, "0.53", "800 / 1500"},
        {"equity_ratio", 0, "0.47", "700 / 1500"},
        {"altman_x1", 0, "0.20", "(700 - 400) / 1500"},
        {"altman_x2", 0, "0.20", "300 / 1500"},
        {"altman_x3", 0, "0.24", "360 x 1 / 1500"},
        {"altman_x4", 0, "0.88", "700 / 800 = 0.875"},
        {"altman_z", 0, "4.50",
         "6.56 x 0.2 + 3.26 x 0.2 + 6.72 x 0.24 + 1.05 x 0.875 = 1.312 + 0.652 + 1.6128 + 0.91875"},
        {"altman_zone", 0, "safe", "4.4956 above 2.6"},
        {"cs_cash", 0, "6.67%", "100 / 1500"},
        {"cs_goodcost", 0, "60.00%", "1200 / 2000"},
        {"cs_totalas", 1, "100.00%", "1480 / 1480"},
        {"chg_cash", 0, "20", "100 - 80"},
        {"chg_share_cash", 0, "25.00%", "20 / 80"},
        {"chg_share_grossale", 0, "25.00%", "400 / 1600"},
        {"chg_earnaft", 0, "400", "220 - -180, Year 2 earning 1600 - 1200 - 400 + 10 - 50 - 60 - 80"},
        {"chg_share_earnaft", 0, "222.22%", "400 / |-180|: a change from a loss is a share of its size"},
        {"chg_inventory", 0, "0", "200 - 200"},
        {"chg_cash", 1, "n/a", "no Year 3 to compare with"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.how);
        EXPECT_EQ(shown(r, c.key, c.slot), c.want);
    }
}

TEST(Analysis, ZonesAtTheirEdges) {
    const struct {
        float z;
        const char* zone;
    } cases[] = {{2.61f, "safe"}, {2.6f, "grey"}, {1.1f, "grey"}, {1.09f, "distress"}, {-3, "distress"}, {NAN, ""}};
    for (const auto& c : cases) EXPECT_STREQ(zonename(c.z), c.zone) << c.z;
}

TEST(Analysis, ShapesThatBreakNaiveCodeGiveUndefinedNeverZero) {
    Lab lab;
    const struct {
        int shape;
        const char* key;
        const char* want;
    } cases[] = {
        {0, "dupont_equity_multiplier", "n/a"},
        {0, "dupont_return_on_equity", "n/a"},
        {0, "equity_ratio", "0.00"},
        {0, "altman_x4", "0.00"},
        {0, "altman_zone", "safe"},
        {1, "dupont_net_margin", "n/a"},
        {1, "dupont_asset_turnover", "0.00"},
        {1, "dupont_return_on_equity", "n/a"},
        {1, "cash_conversion_cycle", "n/a"},
        {1, "cs_goodcost", "n/a"},
        {1, "cs_cash", "6.67%"},
        {2, "dupont_equity_multiplier", "-2.50"},
        {2, "dupont_return_on_equity", "-0.37"},
        {2, "equity_ratio", "-0.40"},
        {2, "altman_x4", "-0.75"},
    };
    for (const auto& c : cases) {
        const Shape& s = shapes[c.shape];
        SCOPED_TRACE(std::string(s.name) + ": " + c.key);
        Report r = build(datafile('A', {with(hand(), s.changes)}));
        EXPECT_EQ(shown(r, c.key, 0), c.want);
    }
    // The ratio report keeps its own rule: zero equity shows 0 there.
    Report r = build(datafile('A', {with(hand(), shapes[0].changes)}));
    EXPECT_EQ(r.ratios[16].value[0], 0);
}

// A ratio named in a further figure is read under the strict rule through
// its own formula: without cost of goods sold the inventory turnover is a
// true 0, so the days in inventory divide by zero, though inventory is not.
TEST(Analysis, ARatioWhoseOwnDivisorIsZeroIsUndefinedWhereTheScreenShowsZero) {
    Lab lab;
    Report r = build(datafile('A', {with(hand(), {{"goodcost", "0"}})}));
    const int invturn = 11, daysinv = 12, dayspay = 10, current = 4;
    EXPECT_EQ(r.ratios[invturn].value[0], 0);
    EXPECT_TRUE(ratioheld(r, invturn, 0));
    EXPECT_EQ(r.ratios[daysinv].value[0], 0);  // the screen's rule
    EXPECT_FALSE(ratioheld(r, daysinv, 0));
    EXPECT_FALSE(ratioheld(r, dayspay, 0));
    EXPECT_TRUE(ratioheld(r, current, 0));
    EXPECT_FALSE(ratioheld(r, current, 1));  // a period the file does not hold
    EXPECT_EQ(shown(r, "cash_conversion_cycle", 0), "n/a");
    EXPECT_EQ(shown(r, "cs_goodcost", 0), "0.00%");
}

// Every data file the tests use and the three shapes, each as a report.
std::vector<Report> everyfixture() {
    std::vector<Report> v;
    int i = 0;
    for (const char* f : {"default1.61", "trio3.61", "views3.61"}) {
        std::string name = "FIX" + std::to_string(i++) + "61";
        copy_fixture(f, name);
        v.push_back(build(slurp(name), name.c_str()));
    }
    for (const Shape& s : shapes) {
        std::string name = "SHP" + std::to_string(i++) + "61";
        v.push_back(build(datafile('Q', {with(hand(), s.changes), hand()}), name.c_str()));
    }
    return v;
}

TEST(Analysis, DuPontAgreesWithReturnOnEquityToTheDigitsShown) {
    Lab lab;
    int compared = 0;
    for (const Report& r : everyfixture())
        for (int t = 0; t < r.periods; ++t) {
            float d = r.figures[figindex("dupont_return_on_equity")].value[t];
            if (undefined(d)) continue;
            SCOPED_TRACE(r.path + " " + periodname[t]);
            EXPECT_EQ(decform(d), decform(r.ratios[16].value[t]));
            ++compared;
        }
    EXPECT_GT(compared, 5);
}

// A CSV text's records (the tests' data hold no quoted line ends).
std::vector<std::vector<std::string>> records(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool q = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (q && c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += c, ++i;
        else if (c == '"') q = !q;
        else if (!q && c == ',') row.push_back(cell), cell.clear();
        else if (!q && c == '\n') row.push_back(cell), cell.clear(), rows.push_back(row), row.clear();
        else if (c != '\r') cell += c;
    }
    return rows;
}

TEST(Analysis, TextCsvAndJsonSayTheSameAsTheProgram) {
    Lab lab;
    const std::vector<FigDef>& tb = figtable();
    for (const Report& r : everyfixture()) {
        SCOPED_TRACE(r.path);
        Ran text = korvanta("report " + r.path), csv = korvanta("report " + r.path + " -f csv"),
            js = korvanta("report " + r.path + " -f json");
        ASSERT_EQ(text.code + csv.code + js.code, 0) << text.err << csv.err << js.err;
        nlohmann::json doc = nlohmann::json::parse(js.out);
        const nlohmann::json& an = doc["files"][0]["analysis"];
        ASSERT_EQ(an.size(), tb.size());
        std::map<std::string, std::vector<std::string>> rows;  // "section|label" -> the CSV record
        for (const auto& rec : records(csv.out))
            if (rec.size() > 4) rows[rec[1] + "|" + rec[3]] = rec;
        // The text report's rows under each section heading.
        std::map<std::string, std::vector<std::string>> lines;
        std::string sec;
        size_t at = text.out.find("FURTHER ANALYSIS");
        ASSERT_NE(at, std::string::npos);
        std::istringstream in(text.out.substr(at));
        for (std::string l; std::getline(in, l);) {
            if (l.empty()) continue;
            if (l[0] != ' ') sec = l.substr(0, l.find("  "));
            else lines[sec].push_back(l);
        }
        // The row of a label: the label at column 3, then blanks.
        auto textrow = [&](const std::string& section, const std::string& label) -> std::string {
            for (const std::string& l : lines[section])
                if (l.compare(2, label.size(), label) == 0 &&
                    (label.size() >= 36 || l.compare(2 + label.size(), 2, "  ") == 0))
                    return l;
            return "";
        };
        for (size_t k = 0; k < tb.size(); ++k) {
            const FigDef& d = tb[k];
            SCOPED_TRACE(d.key);
            const nlohmann::json& o = an[k];
            EXPECT_EQ(o["key"], d.key);
            EXPECT_EQ(o["formula"], d.words);
            EXPECT_FALSE(o["from"].empty());
            const std::vector<std::string>& rec = rows[d.section + "|" + d.label];
            ASSERT_EQ(rec.size(), 14u);
            EXPECT_EQ(rec[2], d.key);
            EXPECT_EQ(rec[4], d.unit);
            int n = figslots(d, r.periods);
            ASSERT_EQ(o["value"].size(), (size_t)std::max(n, 0));
            std::string undef;
            for (int t = 0; t < n; ++t) {
                float v = r.figures[k].value[t];
                std::string want = figshown(d, v);
                EXPECT_EQ(o["shown"][t], want);
                if (undefined(v)) {
                    EXPECT_TRUE(o["value"][t].is_null());
                    EXPECT_EQ(rec[5 + t], "");
                    undef += undef.empty() ? "x" : "";
                } else if (d.form == FIG_ZONE) {
                    EXPECT_EQ(o["value"][t], want);
                    EXPECT_EQ(rec[5 + t], want);
                } else if (std::isfinite(v)) {
                    EXPECT_EQ((float)o["value"][t].get<double>(), v);
                    EXPECT_EQ(std::strtof(rec[5 + t].c_str(), nullptr), v);
                }
                // The text report shows the same text in the figure's column.
                bool share = d.change && d.form == FIG_SHARE;
                std::string row = textrow(d.section, share ? tb[k - 1].label : d.label);
                ASSERT_FALSE(row.empty()) << d.label;
                size_t from = !d.change ? 46 + 10 * t : share ? 49 + 18 * t : 40 + 18 * t;
                std::string cell = row.size() > from ? row.substr(from, share ? 9 : 8) : "";
                EXPECT_EQ(trim(cell), want) << row;
            }
            EXPECT_EQ(rec[13].empty(), undef.empty()) << "the note names what is undefined: " << rec[13];
        }
    }
}

// Figures at the edge of single precision, through the program: a
// quotient by a total beyond it is undefined, not a made-up 0; a share
// that single precision holds is shown as the percentage it is, not inf%;
// and no output, compare's included, shows a negative zero.
TEST(Analysis, BeyondSinglePrecisionNoFigureIsMadeUpAndNoZeroIsNegative) {
    Lab lab;
    // TOTAL ASSETS beyond single precision.
    spit("HUGE61", datafile('A', {with(hand(), {{"cash", "3e38"}, {"marksec", "3e38"}})}));
    // Operating expenses 3e36 times sales.
    spit("WIDE61", datafile('A', {with(hand(), {{"operate", "6e39"}})}));
    // EBIT -1 against an interest of 1e30, a line read as a value below
    // single precision, and debt 0 over a negative equity.
    Year neg = with(hand(), {{"operate", "761"}, {"intexpen", "1e30"}, {"prepaidex", "-1e-50"}});
    for (const char* k : {"notes", "accountpay", "accrued", "liother", "curldeb", "longdebt"}) neg[k] = "0";
    neg["retained"] = "-5000";
    spit("NEGZ61", datafile('A', {neg}));

    std::map<std::string, nlohmann::json> figs;  // "file key" -> the JSON figure
    for (const char* f : {"huge", "wide", "negz"}) {
        Ran js = korvanta(std::string("report ") + f + " -f json");
        ASSERT_EQ(js.code, 0) << js.err;
        nlohmann::json doc = nlohmann::json::parse(js.out);
        for (const nlohmann::json& o : doc["files"][0]["analysis"]) {
            figs[std::string(f) + " " + o["key"].get<std::string>()] = o;
            // A value and its text agree: null is n/a (or an infinity), a
            // number never shows as an infinity.
            if (o["unit"] == "zone" || o["value"].empty()) continue;
            std::string shown = o["shown"][0];
            if (o["value"][0].is_null()) EXPECT_TRUE(shown == "n/a" || shown.find("inf") != std::string::npos) << o;
            else EXPECT_EQ(shown.find("inf"), std::string::npos) << o;
        }
    }
    for (const char* key : {"dupont_asset_turnover", "altman_x2", "altman_x3", "debt_ratio", "equity_ratio", "cs_cash",
                            "cs_marksec", "cs_accrec"}) {
        const nlohmann::json& o = figs[std::string("huge ") + key];
        EXPECT_TRUE(o["value"][0].is_null()) << o;
        EXPECT_EQ(o["shown"][0], "n/a") << o;
    }
    const nlohmann::json& wide = figs["wide cs_operate"];
    ASSERT_TRUE(wide["value"][0].is_number()) << wide;
    EXPECT_NEAR(wide["value"][0].get<double>(), 3e36, 3e30);
    EXPECT_NEAR(std::strtod(wide["shown"][0].get<std::string>().c_str(), nullptr), 3e38, 1e36) << wide;
    EXPECT_EQ(figs["negz ebit_interest_cover"]["shown"][0], "0.00");

    // A minus sign before nothing but zeros, in any output.
    const std::regex negzero("(^|[^0-9.e])-0(\\.0*)?($|[^0-9.e])");
    std::vector<std::string> runs;
    for (const char* f : {"text", "csv", "json", "html"}) {
        runs.push_back(std::string("report negz -f ") + f);
        runs.push_back(std::string("compare negz hand -f ") + f);
    }
    spit("HAND61", datafile('A', {hand()}));
    for (const std::string& args : runs) {
        Ran r = korvanta(args);
        ASSERT_EQ(r.code, 0) << args << ": " << r.err;
        std::smatch m;
        std::string out = r.out;
        // The page's drawing coordinates are no figures.
        if (args.find("html") != std::string::npos) out = std::regex_replace(out, std::regex("<path[^>]*>"), "");
        EXPECT_FALSE(std::regex_search(out, m, negzero))
            << args << ": ..." << m.prefix().str().substr(std::max<size_t>(m.prefix().length(), 60) - 60) << m.str()
            << "...";
    }
}

}  // namespace
