#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace {

void set(LineItem& l, int t, double v) {
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    snprintf(l.t[t], sizeof l.t[t], "%.9s", b);
}

// A balance sheet and income statement for period t, each figure scaled
// by f so that the columns differ.
void figures(int t, double f = 1) {
    set(cash, t, 110 * f);
    set(marksec, t, 50 * f);
    set(inventory, t, 400 * f);
    set(accountpay, t, 150 * f);
    set(longdebt, t, 500 * f);
    set(grossale, t, 1000 * f);
    set(goodcost, t, 600 * f);
    set(intexpen, t, 20 * f);
    netaccrec.v[t] = (float)(200 * f);
    totcuras.v[t] = (float)(800 * f);
    netprop.v[t] = (float)(1000 * f);
    totalas.v[t] = (float)(2000 * f);
    totalculi.v[t] = (float)(400 * f);
    totstockeq.v[t] = (float)(1100 * f);
    earnbef.v[t] = (float)(100 * f);
    earnaft.v[t] = (float)(80 * f);
}

// The report's figure of ratio row y for period t.
std::string fig(int y, int t) { return trim(vcon::text(2 + y, 49 + 10 * t, 8)); }

// The kit's start-up pause and the title screen take a key each, then Enter
// on the highlighted "Ratios"; the run ends at the report's key wait.
int ratios() { return play("  \r"); }

}  // namespace

TEST(Ratio, TableOfOnePeriod) {
    struct Case {
        const char* name;
        void (*change)();
        std::vector<std::pair<int, double>> want;  // ratio k, value
    } cases[] = {
        // clang-format off
        {"annual", [] {},
         {{0, 900.0 / 1100}, {1, 5}, {2, 400}, {3, 0.2}, {4, 2}, {5, 0.9}, {6, 0.4}, {7, 0.2},
          {8, 73}, {9, 0.25}, {10, 91.25}, {11, 1.5}, {12, 365 / 1.5}, {13, 1}, {14, 0.08},
          {15, 0.04}, {16, 80.0 / 1100}}},
        {"monthly", [] { mult = 12; },
         {{7, 200.0 / 12000}, {8, 200.0 / 12000 * 365}, {11, 18}, {13, 12}, {14, 0.08},
          {15, 0.48}, {16, 960.0 / 1100}, {0, 900.0 / 1100}}},
        // clang-format on
        {"zero inventory", [] { set(inventory, 0, 0); }, {{11, 0}, {12, 0}, {9, 0.25}}},
        {"zero total assets", [] { totalas.v[0] = 0; }, {{3, 0}, {15, 0}, {4, 2}, {14, 0.08}}},
        {"zero equity", [] { totstockeq.v[0] = 0; }, {{0, 0}, {16, 0}, {15, 0.04}}},
        // clang-format off
        {"negative equity", [] { totstockeq.v[0] = -1100; },
         {{0, -900.0 / 1100}, {16, -80.0 / 1100}}},
        // clang-format on
        {"no sales", [] { set(grossale, 0, 0); }, {{7, 0}, {8, 0}, {13, 0}, {14, 0}}},
        {"no interest", [] { set(intexpen, 0, 0); }, {{1, 0}}},
    };
    for (auto& c : cases) {
        fresh();
        rep = 1;
        mult = 1;
        figures(0);
        c.change();
        float r[17][3];
        calcrat(r);
        for (auto [k, v] : c.want) EXPECT_NEAR(r[k][0], v, 1e-5 * (1 + std::fabs(v))) << c.name << " k=" << k;
        for (int k = 0; k < 17; k++) EXPECT_EQ(r[k][1], 0) << c.name;
    }
}

TEST(Ratio, QuotientBeyondSinglePrecisionIsAnInfinity) {
    fresh();
    rep = 1;
    mult = 1;
    figures(0);
    totalculi.v[0] = 1e-38f;
    float r[17][3];
    calcrat(r);
    EXPECT_TRUE(std::isinf(r[4][0]));
    EXPECT_GT(r[4][0], 0);
    EXPECT_FLOAT_EQ(r[2][0], 800);
}

TEST(Ratio, ScreenBeforeAnyStatementEntry) {
    fresh();
    EXPECT_EQ(ratios(), CON_EXIT_EOF);
    struct Label {
        int y, x;
        const char* text;
    } labels[] = {
        {1, 1, "INDICATORS OF SOLVENCY"},
        {2, 3, "Debt/Equity Ratio"},
        {4, 1, "INDICATORS OF LIQUIDITY"},
        {9, 3, "Cash Ratio"},
        {10, 1, "FUNDS MANAGEMENT RATIOS"},
        {13, 3, "Payables/Cost of Goods Sold (Annualized)"},
        {18, 1, "PROFITABILITY RATIOS (Annualized)"},
        {21, 3, "Return on Stockholders' Equity"},
        {1, 43, "Present Year"},
    };
    for (auto& l : labels) EXPECT_EQ(vcon::text(2 + l.y, 2 + l.x, (int)strlen(l.text)), l.text);
    for (int y = 1; y <= 21; y++) EXPECT_EQ(trim(vcon::text(2 + y, 57, 22)), "") << y;
    for (int y = 2; y <= 21; y++) EXPECT_EQ(fig(y, 0), "") << y;
    EXPECT_NE(vcon::row(25).find("Press any key to continue"), std::string::npos);
}

TEST(Ratio, ScreenShowsOneColumnPerPeriod) {
    for (int n = 1; n <= 3; n++) {
        fresh();
        rep = n;
        mult = 12;
        for (int t = 0; t < 3; t++) figures(t, t + 1);
        EXPECT_EQ(ratios(), CON_EXIT_EOF);
        EXPECT_EQ(vcon::text(3, 61, 6), n > 1 ? "Year 2" : "      ");
        EXPECT_EQ(vcon::text(3, 72, 6), n > 2 ? "Year 3" : "      ");
        for (int t = 0; t < 3; t++) {
            if (t < n) {
                // Monthly: sales annualised, balance sheet as it stands.
                EXPECT_EQ(fig(11, t), "0.02");
                EXPECT_EQ(fig(12, t), "6");
                EXPECT_EQ(fig(5, t), std::to_string(400 * (t + 1)));
                EXPECT_EQ(fig(2, t), "0.82");
            } else {
                for (int y = 2; y <= 21; y++) EXPECT_EQ(fig(y, t), "") << n << " " << t;
            }
        }
    }
}

TEST(Ratio, ScreenShowsEachRatioInItsForm) {
    // The days and the working capital as whole numbers, the rest with two
    // decimals; values chosen so that each form shows.
    fresh();
    rep = 1;
    mult = 1;
    figures(0);
    EXPECT_EQ(ratios(), CON_EXIT_EOF);
    struct Row {
        int y;
        const char* text;
    } rows[] = {
        {2, "0.82"}, {3, "5.00"},  {5, "400"},   {6, "0.20"},  {7, "2.00"},  {8, "0.90"},
        {9, "0.40"}, {11, "0.20"}, {12, "73"},   {13, "0.25"}, {14, "91"},   {15, "1.50"},
        {16, "243"}, {17, "1.00"}, {19, "0.08"}, {20, "0.04"}, {21, "0.07"},
    };
    for (auto& r : rows) {
        char want[16];
        std::snprintf(want, sizeof want, "%8s", r.text);
        EXPECT_EQ(vcon::text(2 + r.y, 49, 8), want) << "row " << r.y;
    }
}
