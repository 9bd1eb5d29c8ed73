// The further analysis: hand-worked figures, the statement shapes that break
// naive arithmetic, DuPont against the ratio report, and the text, CSV and
// JSON reports agreeing with the program's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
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
    return figshownin(r, (size_t)k, slot);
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

// The period after hand(): receivables, inventory, property, depreciation,
// securities, payables, accrued expenses, debt and stock move, and retained
// earnings grow by 10 more than earnings less dividends explain. Balanced at
// 1815 by cash 345.
Year later() {
    return with(hand(), {{"cash", "345"},
                         {"marksec", "40"},
                         {"accrec", "340"},
                         {"inventory", "180"},
                         {"proppleq", "700"},
                         {"accdep", "140"},
                         {"notes", "120"},
                         {"accountpay", "170"},
                         {"accrued", "45"},
                         {"longdebt", "360"},
                         {"commonst", "440"},
                         {"retained", "480"}});
}

TEST(Analysis, CashFlowsAndAveragesByHand) {
    Lab lab;
    Report r = build(datafile('A', {later(), hand()}));
    const struct {
        const char* key;
        const char* want;
        const char* how;
    } cases[] = {
        {"cf_earnings", "220", "Earnings after Taxes"},
        {"cf_depreciation", "40", "accumulated depreciation 140 - 100"},
        {"cf_receivables", "-40", "net receivables 280 - 320"},
        {"cf_inventory", "20", "200 - 180"},
        {"cf_payables", "20", "170 - 150"},
        {"cf_accrued", "-5", "45 - 50"},
        {"operating_cash_flow", "255", "220 + 40 - 40 + 20 + 0 + 0 + 20 - 5 + 0"},
        {"cf_property", "-100", "gross property 600 - 700"},
        {"investing_cash_flow", "-90", "-(100 + 0 - 10): securities sold"},
        {"cf_dividends", "-50", "Cash Dividends"},
        {"financing_cash_flow", "70", "short-term debt 20 + long-term debt 60 + stock 40 - dividends 50"},
        {"cash_flow_other", "10", "245 - 255 + 90 - 70: retained 180 against 220 - 50"},
        {"cash_change", "245", "345 - 100"},
        {"cash_opening", "100", "the period before's cash"},
        {"cash_closing", "345", "100 + 245"},
        {"free_cash_flow", "155", "255 - 100"},
        {"operating_cash_flow_ratio", "0.59", "255 / 435"},
        {"interest_bearing_debt", "560", "120 + 80 + 360"},
        {"cash_flow_to_debt", "0.46", "255 / 560"},
        {"cash_flow_to_earnings", "1.16", "255 / 220"},
        {"ebitda", "400", "360 + 40"},
        {"ebitda_margin", "0.20", "400 / 2000"},
        {"debt_to_ebitda", "1.40", "560 / 400"},
        {"dupont_tax_burden", "0.73", "220 / 300"},
        {"dupont_interest_burden", "0.83", "300 / 360"},
        {"dupont_ebit_margin", "0.18", "360 / 2000"},
        {"dupont5_return_on_equity", "0.24", "0.7333 x 0.8333 x 0.18 x 2000/1815 x 1815/920 = 220 / 920"},
        {"cash_conversion_cycle", "61", "320/2000 x 365 = 58.40 + 180 x 365 / 1200 = 54.75 - 170/1200 x 365 = 51.71"},
        {"return_on_assets_avg", "0.13", "220 / ((1815 + 1500) / 2) = 220 / 1657.5"},
        {"return_on_equity_avg", "0.27", "220 / ((920 + 700) / 2) = 220 / 810"},
        {"asset_turnover_avg", "1.21", "2000 / 1657.5"},
        {"inventory_turnover_avg", "6.32", "1200 / ((180 + 200) / 2)"},
        {"sales_fixed_assets_avg", "3.77", "2000 / ((560 + 500) / 2)"},
        {"days_sales_in_receivables_avg", "55", "(320 + 280) / 2 x 365 / 2000 = 54.75"},
        {"days_cost_in_payables_avg", "49", "(170 + 150) / 2 x 365 / 1200 = 48.67"},
        {"days_cost_in_inventory_avg", "58", "(180 + 200) / 2 x 365 / 1200 = 57.79"},
        {"cash_conversion_cycle_avg", "64", "54.75 + 57.79 - 48.67 = 63.88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.how);
        EXPECT_EQ(shown(r, c.key, 0), c.want);
    }
    // A flow needs the period before: none for the earliest.
    EXPECT_EQ(figslots(figtable()[figindex("cf_earnings")], r.periods), 1);
    EXPECT_EQ(figslots(figtable()[figindex("operating_cash_flow")], r.periods), 1);
    EXPECT_EQ(shown(r, "operating_cash_flow", 1), "n/a");
    // Monthly figures: the flows are the month's, the ratios on balances
    // annualised as the ratio report's are.
    Report m = build(datafile('M', {later(), hand()}), "MONTH61");
    EXPECT_EQ(shown(m, "operating_cash_flow", 0), "255");
    EXPECT_EQ(shown(m, "operating_cash_flow_ratio", 0), "7.03");  // 255 x 12 / 435
    EXPECT_EQ(shown(m, "debt_to_ebitda", 0), "0.12");             // 560 / (400 x 12)
}

// The period after later(): sales 2400 (earnings 620), depreciation 50
// (accumulated 190), cash 395; balanced at 1815 again.
Year latest() { return with(later(), {{"grossale", "2400"}, {"accdep", "190"}, {"cash", "395"}}); }

TEST(Analysis, PiotroskiAndBeneishByHand) {
    Lab lab;
    Report two = build(datafile('A', {later(), hand()}), "TWO61");
    Report three = build(datafile('A', {latest(), later(), hand()}), "THREE61");
    const struct {
        const Report& r;
        const char* key;
        const char* want;
        const char* how;
    } cases[] = {
        // Two periods: the six signals that need one period before.
        {two, "piotroski_roa", "0.15", "220 / 1500"},
        {two, "piotroski_f_roa", "1", "0.1467 above 0"},
        {two, "piotroski_cfo", "0.17", "255 / 1500"},
        {two, "piotroski_f_cfo", "1", "0.17 above 0"},
        {two, "piotroski_f_droa", "n/a", "no Year 3 for Year 2's ROA"},
        {two, "piotroski_f_accrual", "1", "0.17 above 0.1467"},
        {two, "piotroski_f_lever", "n/a", "no Year 3"},
        {two, "piotroski_f_liquid", "1", "955 / 435 = 2.20 above 700 / 400 = 1.75"},
        {two, "piotroski_f_eq_offer", "0", "stock 400 to 440"},
        {two, "piotroski_f_margin", "0", "800 / 2000 = 0.40, the same: not rising"},
        {two, "piotroski_f_turn", "n/a", "no Year 3"},
        {two, "piotroski_signals", "6", "F1, F2, F4, F6, F7, F8"},
        {two, "piotroski_f", "4 of 6", "1 + 1 + 1 + 1 + 0 + 0"},
        {two, "beneish_depi", "n/a", "Year 2's depreciation needs Year 3"},
        {two, "beneish_m", "n/a", "DEPI undefined"},
        // Three periods: all nine in the present year, six in Year 2.
        {three, "piotroski_roa", "0.34", "620 / 1815"},
        {three, "piotroski_cfo", "0.37", "(620 + 50) / 1815"},
        {three, "piotroski_f_droa", "1", "0.3416 above 0.1467"},
        {three, "piotroski_f_accrual", "1", "0.3691 above 0.3416"},
        {three, "piotroski_leverage", "0.20", "360 / 1815"},
        {three, "piotroski_f_lever", "1", "0.1983 below 360 / 1657.5 = 0.2172"},
        {three, "piotroski_f_liquid", "1", "1005 / 435 = 2.31 above 2.20"},
        {three, "piotroski_f_eq_offer", "1", "stock 440, the same"},
        {three, "piotroski_f_margin", "1", "1200 / 2400 = 0.50 above 0.40"},
        {three, "piotroski_f_turn", "0", "2400 / 1815 = 1.322 below 2000 / 1500 = 1.333"},
        {three, "piotroski_f", "8 of 9", "every signal but F9"},
        {three, "beneish_dsri", "0.83", "(320 / 2400) / (320 / 2000)"},
        {three, "beneish_gmi", "0.80", "(800 / 2000) / (1200 / 2400)"},
        {three, "beneish_aqi", "1.00",
         "(1 - (1005 + 510) / 1815) / (1 - (955 + 560) / 1815) = (300/1815) / (300/1815)"},
        {three, "beneish_sgi", "1.20", "2400 / 2000"},
        {three, "beneish_depi", "0.75", "(40 / (40 + 560)) / (50 / (50 + 510)) = 0.06667 / 0.08929"},
        {three, "beneish_sgai", "0.83", "(400 / 2400) / (400 / 2000)"},
        {three, "beneish_lvgi", "1.00", "((435 + 360) / 1815) / ((435 + 360) / 1815)"},
        {three, "beneish_tata", "-0.03", "(620 - 670) / 1815"},
        {three, "beneish_m", "-2.69",
         "-4.84 + 0.920 x 0.8333 + 0.528 x 0.8 + 0.404 x 1 + 0.892 x 1.2 + 0.115 x 0.7467 - 0.172 x 0.8333 + 4.679 x "
         "-0.02755 - 0.327 x 1 = -4.84 + 2.7493 - 0.5992"},
        {three, "beneish_likely", "0", "-2.69 not above -1.78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.how);
        EXPECT_EQ(shown(c.r, c.key, 0), c.want);
    }
    EXPECT_EQ(shown(three, "piotroski_f", 1), "4 of 6");  // the two-period file's present year
    EXPECT_EQ(shown(three, "beneish_m", 1), "n/a");
    // One period: no score at all.
    Report one = build(datafile('A', {hand()}), "ONE61");
    EXPECT_EQ(figslots(figtable()[figindex("piotroski_f")], one.periods), 0);
    // Receivables that jump 1000 on flat sales: DSRI (1320/2400) / (320/2000) = 3.44 and accruals of
    // (620 - (670 - 1000)) / 2815 = 0.34 of assets put the score above -1.78.
    Report grown = build(datafile('A', {with(latest(), {{"accrec", "1340"}}), later(), hand()}), "GROWN61");
    EXPECT_EQ(shown(grown, "beneish_dsri", 0), "3.44");
    EXPECT_EQ(shown(grown, "beneish_likely", 0), "1") << shown(grown, "beneish_m", 0);
    // Without sales the indexes that divide by them are undefined, and so the score.
    Report nosales = build(datafile('A', {with(latest(), {{"grossale", "0"}}), later(), hand()}), "NOSALE61");
    EXPECT_EQ(shown(nosales, "beneish_m", 0), "n/a");
    EXPECT_EQ(shown(nosales, "piotroski_f_margin", 0), "n/a");
    EXPECT_EQ(shown(nosales, "piotroski_f", 0), "4 of 8");  // a loss of 1780: F1, F2, F3 and F9 are 0
}

// The days in inventory are inventory over cost, 0 without inventory; the
// cycle is undefined only without the cost or the sales it divides by.
TEST(Analysis, CycleWithoutInventoryCountsNoDaysInInventory) {
    Lab lab;
    const struct {
        Year changes;
        const char* want;
        const char* how;
    } cases[] = {
        {{{"inventory", "0"}, {"accrec", "570"}, {"grossale", "3650"}, {"goodcost", "1825"}},
         "25",
         "550 / 3650 x 365 = 55 + 0 - 150 / 1825 x 365 = 30: a service company"},
        {{{"inventory", "0"}, {"goodcost", "0"}}, "n/a", "no cost of goods sold to divide by"},
        {{{"inventory", "0"}, {"grossale", "0"}}, "n/a", "no sales to divide by"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Report r = build(datafile('A', {with(hand(), c.changes)}));
        EXPECT_EQ(shown(r, "cash_conversion_cycle", 0), c.want);
    }
}

TEST(Analysis, ZonesAtTheirEdges) {
    const struct {
        float z;
        const char* zone;
    } cases[] = {{2.61f, "safe"}, {2.6f, "grey"}, {1.1f, "grey"}, {1.09f, "distress"}, {-3, "distress"}, {NAN, ""}};
    for (const auto& c : cases) EXPECT_STREQ(zonename(c.z), c.zone) << c.z;
    // The words the manual gives and the workbook's test, from the same zones.
    EXPECT_EQ(zonewords(), "safe above 2.6, grey from 1.1 to 2.6, distress below 1.1");
    EXPECT_EQ(zoneformula("Z"), "IF(ISNUMBER(Z),IF(Z>2.6,\"safe\",IF(Z>=1.1,\"grey\",\"distress\")),\"\")");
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
    for (const char* key : {"dupont_return_on_equity", "dupont5_return_on_equity"}) {
        int compared = 0;
        for (const Report& r : everyfixture())
            for (int t = 0; t < r.periods; ++t) {
                float d = r.figures[figindex(key)].value[t];
                if (undefined(d)) continue;
                SCOPED_TRACE(std::string(key) + " " + r.path + " " + periodname[t]);
                EXPECT_EQ(decform(d), decform(r.ratios[16].value[t]));
                ++compared;
            }
        EXPECT_GT(compared, 5) << key;
    }
}

// Random statements of two and three periods: each part of the cash-flow
// statement is what the changes of its lines give, worked here from the
// typed figures, and the four parts add up to the change in cash.
TEST(Analysis, CashFlowsAddUpToTheChangeInCashOverRandomFiles) {
    Lab lab;
    std::mt19937 rng(61);
    std::uniform_int_distribution<int> pick(0, 9), big(-50000, 900000);
    auto fig = [](const Report& r, const char* key, int t) { return (double)r.figures[figindex(key)].value[t]; };
    int compared = 0;
    for (int file = 0; file < 40; ++file) {
        std::vector<Year> years(2 + file % 2);
        for (Year& y : years)
            for (const StmtLine& l : stmtline) y[l.name] = pick(rng) == 0 ? "0" : std::to_string(big(rng));
        Report r = build(datafile("AMQ"[file % 3], years), "RAND61");
        for (int t = 0; t + 1 < r.periods; ++t) {
            SCOPED_TRACE("file " + std::to_string(file) + ", " + periodname[t]);
            auto d = [&](const char* line) { return std::stod(years[t][line]) - std::stod(years[t + 1][line]); };
            const Year& y = years[t];
            double earnaft = 0;  // the total as stored
            for (const RepLine& l : r.lines)
                if (l.key == std::string("earnaft")) earnaft = l.value[t];
            double netrec = d("accrec") - d("doubtacc");
            double op = earnaft + d("accdep") - netrec - d("inventory") - d("prepaidex") - d("other") +
                        d("accountpay") + d("accrued") + d("liother");
            double inv = -(d("proppleq") + d("invsub") + d("marksec"));
            double fin =
                d("notes") + d("curldeb") + d("longdebt") + d("othlong") + d("commonst") - std::stod(y.at("divcash"));
            double tol = 1e-6 * 9e6;  // the float of an amount of millions
            EXPECT_NEAR(fig(r, "operating_cash_flow", t), op, tol);
            EXPECT_NEAR(fig(r, "investing_cash_flow", t), inv, tol);
            EXPECT_NEAR(fig(r, "financing_cash_flow", t), fin, tol);
            EXPECT_NEAR(fig(r, "cash_change", t), d("cash"), tol);
            EXPECT_NEAR(fig(r, "operating_cash_flow", t) + fig(r, "investing_cash_flow", t) +
                            fig(r, "financing_cash_flow", t) + fig(r, "cash_flow_other", t),
                        fig(r, "cash_change", t), tol);
            EXPECT_NEAR(fig(r, "cash_closing", t), std::stod(y.at("cash")), tol);
            ++compared;
        }
    }
    EXPECT_GT(compared, 50);
}

// JSON's ratio rows carry their definition as the further figures do: in
// words, as computed over the document's own keys, and the keys they rest on.
TEST(Analysis, JsonRatioRowsSayHowEachRatioIsComputed) {
    Lab lab;
    copy_fixture("trio3.61", "TRIO61");
    Ran js = korvanta("report trio -f json");
    ASSERT_EQ(js.code, 0) << js.err;
    const nlohmann::json f = nlohmann::json::parse(js.out)["files"][0];
    std::set<std::string> keys;
    for (const char* part : {"statements", "totals", "ratios"})
        for (const auto& row : f[part]) keys.insert(row["key"].get<std::string>());
    const struct {
        const char* key;
        const char* expression;
    } cases[] = {
        {"debt_equity", "IF(totstockeq=0,0,(longdebt+totalculi)/totstockeq)"},
        {"days_cost_in_inventory", "IF(inventory_turnover=0,0,365/inventory_turnover)"},
        {"return_on_assets", "IF(totalas=0,0,earnaft*annualising_factor/totalas)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        bool found = false;
        for (const auto& row : f["ratios"])
            if (row["key"] == c.key) {
                found = true;
                EXPECT_EQ(row["expression"], c.expression);
            }
        EXPECT_TRUE(found);
    }
    EXPECT_NE(f["ratios"][0]["formula"].get<std::string>().find("other long-term liabilities are not counted"),
              std::string::npos);
    for (const auto& row : f["ratios"]) {
        SCOPED_TRACE(row["key"].get<std::string>());
        EXPECT_FALSE(row["formula"].get<std::string>().empty());
        ASSERT_FALSE(row["from"].empty());
        for (const auto& k : row["from"]) {
            EXPECT_TRUE(keys.count(k.get<std::string>())) << k;
            EXPECT_NE(row["expression"].get<std::string>().find(k.get<std::string>()), std::string::npos) << k;
        }
    }
}

// A person's own figures: after the built-in ones in every format and in
// compare, from --figures or the data directory's figures.toml; a file that
// does not hold together is refused with the file, line, figure and reason.
TEST(Analysis, OwnFiguresFollowTheBuiltInOnesOrAreRefusedWithWhereAndWhy) {
    Lab lab;
    copy_fixture("trio3.61", "TRIO61");
    spit("figures.toml",
         "# cover of payables\n[figures]\n"
         "cash_cover = { label = \"Cash cover of payables\", formula = \"(cash+marksec)/accountpay\", "
         "unit = \"times\", direction = \"higher\" }\n"
         "twice = { label = 'Twice the cover', formula = \"2*cash_cover\" }\n");
    Ran text = korvanta("report trio"), js = korvanta("report trio -f json"), cmp = korvanta("compare trio -f json");
    ASSERT_EQ(text.code + js.code + cmp.code, 0) << text.err << js.err << cmp.err;
    // (1000 + 1010) / 1110 = 1.81, and twice that; the last of the further figures.
    size_t at = text.out.find("YOUR OWN FIGURES");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.out.find("Cash cover of payables                          1.81      1.90      0.97", at),
              std::string::npos)
        << text.out.substr(at, 300);
    const nlohmann::json doc = nlohmann::json::parse(js.out);
    const nlohmann::json& an = doc["files"][0]["analysis"];
    EXPECT_EQ(an[an.size() - 2]["key"], "cash_cover");
    EXPECT_EQ(an.back()["shown"][0], "3.62");
    EXPECT_EQ(an.back()["from"], nlohmann::json::parse(R"(["cash","marksec","accountpay"])"));
    bool compared = false;
    const nlohmann::json peers = nlohmann::json::parse(cmp.out);
    for (const auto& row : peers["rows"])
        if (row["key"] == "cash_cover") compared = row["direction"] == "higher" && row["shown"][0] == "1.81";
    EXPECT_TRUE(compared);
    // In the workbook a live formula over the statements' cells.
    ASSERT_EQ(korvanta("report trio -f xlsx -o own.xlsx").code, 0);
    Ran py = shell(
        "/usr/bin/python3 -c \"import openpyxl; ws = openpyxl.load_workbook('own.xlsx')['Analysis']; "
        "print([r[1].value for r in ws.iter_rows() if r[0].value == 'Cash cover of payables'][0])\"");
    EXPECT_EQ(py.out, "=IFERROR(('Statements'!B9+'Statements'!B10)/'Statements'!B28,\"\")\n") << py.err;

    const struct {
        const char* file;
        const char* says;
    } bad[] = {
        {"a = { formula = \"(cash+\" }", "f.toml: line 1: a: formula \"(cash+\": unknown name at column 7"},
        {"a = { formula = \"cash+nosuch\" }", "f.toml: line 1: a: formula \"cash+nosuch\": unknown name at column 6"},
        {"a = { formula = \"b+1\" }\nb = { formula = \"a*2\" }", "a circular reference: a -> b -> a"},
        {"a = { formula = \"a+1\" }", "a circular reference: a -> a"},
        {"cash = { formula = \"1\" }", "line 1: cash: the key is a built-in name"},
        {"debt_ratio = { formula = \"1\" }", "debt_ratio: the key is a built-in name"},
        {"a = { formula = \"1\" }\n\na = { formula = \"2\" }", "line 3: a: defined twice (line 1)"},
        {"a = { formula = \"1\", unit = \"lots\" }", "unit \"lots\""},
        {"a = { formula = \"1\", direction = \"up\" }", "direction \"up\""},
        {"a = { formula = \"1\"", "line 1: a: ',' or '}' expected"},
        {"a = { label = \"no formula\" }", "a: no formula"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.file);
        spit("f.toml", std::string(c.file) + "\n");
        Ran r = korvanta("report trio -F f.toml");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(korvanta("report trio -F none.toml").code, 2);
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
                std::string want = figshownin(r, k, t);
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
                // The change section pairs amount and share; other flows have a period's column.
                bool pairs = d.section == figsections[figchange], share = pairs && d.form == FIG_SHARE;
                std::string row = textrow(d.section, share ? tb[k - 1].label : d.label);
                ASSERT_FALSE(row.empty()) << d.label;
                size_t from = !pairs ? 46 + 10 * t : share ? 49 + 18 * t : 40 + 18 * t;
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
