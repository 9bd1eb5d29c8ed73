#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/figtext.h"
#include "support.h"

namespace {

// Key strings of a session. The kit's start-up pause and the title screen
// take a key each; on the menu bar
// "g" and Enter reach Growth; in its sub-menu Enter chooses Entry and "d"
// and Enter Display.
const std::string title = "  ";
const std::string entry = "g\r\r";
const std::string shown = "d\r";

// The figure of a growth report line (window row y) for year c.
std::string fig(int y, int c) { return trim(vcon::text(2 + y, 27 + 10 * c, 10)); }

// A line of fields ended with Enter each.
std::string fields(const std::vector<std::string>& v) {
    std::string s;
    for (auto& f : v) s += f + "\r";
    return s;
}

// The worked example: source I, present year only.
const std::string worked =
    title + entry + "IP " + fields({"100", "10", "300", "8", "1000", "200", "240", "50", "30"}) + " ";

}  // namespace

// ------------------------------------------------------------ projection

TEST(GrowthProjection, WorkedExampleFromTheTable) {
    fresh();
    grow[GR_EQUITY][0] = 1000;
    grow[GR_CUR_LIAB][0] = 200;
    grow[GR_GROSS_PROFIT][0] = 240;
    grow[GR_TAX][0] = 50;
    grow[GR_DIVIDENDS][0] = 30;
    for (int c = 0; c < 5; c++) {
        grow[GR_SHORT_DEBT][c] = 100;
        grow[GR_SHORT_RATE][c] = tofloat(0.10L);
        grow[GR_LONG_DEBT][c] = 300;
        grow[GR_LONG_RATE][c] = tofloat(0.08L);
    }
    grproj();
    EXPECT_FLOAT_EQ(grow[GR_TOTAL_DEBT][0], 600);
    EXPECT_FLOAT_EQ(grow[GR_ASSETS][0], 1600);
    EXPECT_FLOAT_EQ(grow[GR_INTEREST][0], 34);
    EXPECT_FLOAT_EQ(grow[GR_AFTER_TAX][0], 156);
    EXPECT_FLOAT_EQ(grow[GR_RETAINED][0], 126);
    EXPECT_FLOAT_EQ(grow[GR_NEW_DEBT][0], 0);
    EXPECT_FLOAT_EQ(grow[GR_REINVESTED][1], 126);
    EXPECT_FLOAT_EQ(grow[GR_EQUITY][1], 1126);
    // Rates back in percent, the kept ratios the same every year.
    for (int c = 0; c < 5; c++) {
        EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][c], 10);
        EXPECT_FLOAT_EQ(grow[GR_LONG_RATE][c], 8);
        EXPECT_FLOAT_EQ(grow[GR_RETURN_ASSETS][c], 15);
        EXPECT_FLOAT_EQ(grow[GR_TAX_RATE][c], grow[GR_TAX_RATE][0]);
        EXPECT_FLOAT_EQ(grow[GR_PAYOUT][c], grow[GR_PAYOUT][0]);
        EXPECT_NEAR(grow[GR_DEBT_EQUITY][c], 0.6, 1e-6);
    }
    EXPECT_FLOAT_EQ(grow[GR_USED][0], 0);
}

TEST(GrowthProjection, ScheduledDebtAndNewEquity) {
    fresh();
    grow[GR_EQUITY][0] = 1000;
    grow[GR_CUR_LIAB][0] = 200;
    grow[GR_GROSS_PROFIT][0] = 240;
    for (int c = 0; c < 5; c++) grow[GR_SHORT_DEBT][c] = 100;
    grow[GR_SHORT_DEBT][2] = 150;  // short-term debt up by 50 in Year3
    grow[GR_NEW_EQUITY][3] = 500;  // new equity in Year4
    grproj();
    // Without tax or dividends all profit is reinvested; debt follows the
    // kept ratio, and current liabilities give way to the scheduled rise.
    float de = grow[GR_DEBT_EQUITY][0];
    for (int c = 1; c < 5; c++) {
        EXPECT_NEAR(grow[GR_DEBT_EQUITY][c], de, 1e-6) << c;
        EXPECT_NEAR(grow[GR_TOTAL_DEBT][c], de * grow[GR_EQUITY][c], 1e-2) << c;
    }
    EXPECT_NEAR(grow[GR_CUR_LIAB][2], grow[GR_CUR_LIAB][1] + grow[GR_NEW_DEBT][2] - 50, 1e-3);
    EXPECT_NEAR(grow[GR_EQUITY][3], grow[GR_REINVESTED][3] + 500 + grow[GR_EQUITY][2], 1e-3);
}

TEST(GrowthProjection, ZeroDivisorsGiveZeroAndOverflowAnInfinity) {
    fresh();
    grproj();  // an empty table: every quotient has a zero divisor
    for (int r = 0; r < GR_ROWS; r++)
        for (int c = 0; c < 5; c++) EXPECT_EQ(grow[r][c], 0) << r << "," << c;

    fresh();
    grow[GR_EQUITY][0] = 1e-30f;  // a tiny equity against a large debt
    grow[GR_LONG_DEBT][0] = 1e30f;
    grow[GR_GROSS_PROFIT][0] = 10;
    grproj();
    EXPECT_TRUE(std::isinf(grow[GR_DEBT_EQUITY][0]));
    EXPECT_GT(grow[GR_DEBT_EQUITY][0], 0);
}

// ------------------------------------------------------------ text forms

TEST(GrowthText, PercentFitsInNineCharacters) {
    struct Case {
        float v;
        const char* want;  // nullptr: an exponent form that fits
    } cases[] = {
        // clang-format off
        {8, "8.00%"},     {100, "100.00%"}, {0, "0.00%"},       {24.271845f, "24.27%"},
        {-5.5f, "-5.50%"}, {99999.99f, "99999.99%"}, {123456.7f, nullptr}, {-12345.6f, nullptr},
        {3e38f, nullptr}, {INFINITY, "inf%"},
        // clang-format on
    };
    for (auto& c : cases) {
        char b[32];
        pcttext(b, sizeof b, c.v);
        if (c.want) {
            EXPECT_STREQ(b, c.want);
        } else {
            EXPECT_LE(strlen(b), 9u) << b;
            EXPECT_NE(strchr(b, 'e'), nullptr) << b;
            EXPECT_EQ(b[strlen(b) - 1], '%');
            EXPECT_NEAR(amount(b) / c.v, 1, 1e-3) << b;
        }
    }
}

TEST(GrowthText, FieldsFitEightCharactersAndReadBack) {
    struct Case {
        float v;
        const char* want;  // exact text, or nullptr
        double tolerance;  // relative, when the text is not exact
    } cases[] = {
        // clang-format off
        {5000, "    5000", 0},     {0, "       0", 0},     {-250, "    -250", 0},
        {8.5f, "     8.5", 0},     {0.25f, "    0.25", 0},  {12345678, "12345678", 0},
        {1e9f, "     1e9", 0},     {-1e8f, "    -1e8", 0},  {123456792, nullptr, 2e-6},
        {-12345678, nullptr, 3e-5}, {1234567.5f, nullptr, 1e-6}, {-INFINITY, "   -1e39", 0},
        // clang-format on
    };
    for (auto& c : cases) {
        char b[9];
        fillfld(b, c.v);
        EXPECT_EQ(strlen(b), 8u) << b;
        if (c.want) {
            EXPECT_STREQ(b, c.want);
            EXPECT_EQ(tofloat(amount(b)), c.v) << b;
        } else {
            EXPECT_NEAR(amount(b) / c.v, 1, c.tolerance) << b;
        }
    }
}

// ------------------------------------------------------------ report screens

TEST(GrowthReport, WorkedExampleOnBothScreens) {
    struct Fig {
        int screen, y, year;
        const char* text;
    } figs[] = {
        // clang-format off
        {1, 17, 0, "600"},    {1, 19, 0, "0.60"},   {1, 21, 0, "1600"},   {1, 8, 0, "0"},
        {1, 5, 1, "126"},     {1, 6, 1, "1126"},    {1, 8, 1, "76"},      {1, 11, 1, "276"},
        {1, 17, 1, "676"},    {1, 21, 1, "1802"},   {1, 6, 4, "1626"},    {1, 21, 4, "2602"},
        {1, 13, 3, "10.00%"}, {1, 15, 4, "8.00%"},  {1, 4, 2, "0"},
        {2, 4, 0, "15.00%"},  {2, 6, 0, "34"},      {2, 8, 0, "24.27%"},  {2, 12, 0, "156"},
        {2, 14, 0, "19.23%"}, {2, 17, 0, "126"},    {2, 19, 0, "15.60%"}, {2, 21, 0, "12.60%"},
        {2, 3, 1, "270"},     {2, 10, 1, "57"},     {2, 12, 1, "179"},    {2, 15, 1, "34"},
        {2, 17, 1, "144"},    {2, 19, 1, "15.89%"}, {2, 21, 1, "12.83%"}, {2, 3, 4, "390"},
        {2, 21, 4, "13.40%"}, {2, 4, 4, "15.00%"},
        // clang-format on
    };
    for (int screen = 1; screen <= 2; screen++) {
        fresh();
        EXPECT_EQ(play(worked + shown + (screen == 2 ? " " : "")), CON_EXIT_EOF);
        EXPECT_EQ(trim(vcon::text(3, 3, 76)),
                  screen == 1 ? "CAPITALIZATION             Year1     Year2     Year3     Year4     Year5"
                              : "PROFITABILITY              Year1     Year2     Year3     Year4     Year5");
        for (auto& f : figs) {
            if (f.screen != screen) continue;
            EXPECT_EQ(fig(f.y, f.year), f.text) << "screen " << screen << " row " << f.y << " year " << f.year + 1;
        }
    }
    EXPECT_EQ(trim(vcon::text(2 + 21, 3, 23)), "Sustainable Growth Rate");
    EXPECT_EQ(vcon::text(2 + 4, 25 + 2 + 2, 6), "15.00%");  // two columns right
}

TEST(GrowthReport, DisplayBeforeAnyEntryShowsZeros) {
    fresh();
    EXPECT_EQ(play(title + "g\r" + shown), CON_EXIT_EOF);
    EXPECT_EQ(trim(vcon::text(2 + 4, 3, 22)), "New Equity");
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(fig(4, c), "0");
        EXPECT_EQ(fig(13, c), "0.00%");
        EXPECT_EQ(fig(19, c), "0.00");
        EXPECT_EQ(fig(7, c), "");
    }
    fresh();
    EXPECT_EQ(play(title + "g\r" + shown + " "), CON_EXIT_EOF);
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(fig(21, c), "0.00%");
        EXPECT_EQ(fig(17, c), "0");
    }
}

TEST(GrowthReport, RerunAsksTheInputsAgainAndSkipsTheReport) {
    fresh();
    // After the report: Y re-runs the input screen, now for every year and
    // with the shared field still holding what was typed last.
    std::string rerun = worked + shown + "  Y" + fields({"100", "0", "", ""}) +  // new equity
                        fields({"100", "", "", "", "", "10", "", "", "", "",     //
                                "300", "", "", "", "", "8",  "", "", "", ""}) +
                        fields({"1000", "200", "240", "50", "30"}) + " ";
    EXPECT_EQ(play(rerun), CON_EXIT_EOF);
    EXPECT_EQ(redoit[0], 'Y');
    EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][1], 100);
    EXPECT_FLOAT_EQ(grow[GR_EQUITY][1], 1226);
    // Back at the growth menu, not at the report.
    EXPECT_EQ(trim(vcon::text(3, 21, 7)), "Display");

    fresh();
    EXPECT_EQ(play(rerun + shown), CON_EXIT_EOF);
    EXPECT_EQ(fig(4, 1), "100");
    EXPECT_EQ(fig(6, 1), "1226");
}

// ------------------------------------------------------------ sources

TEST(GrowthInputs, PresentYearOnlyCarriesIntoEveryYear) {
    fresh();
    EXPECT_EQ(play(worked), CON_EXIT_EOF);
    for (int c = 0; c < 5; c++) {
        EXPECT_FLOAT_EQ(grow[GR_SHORT_DEBT][c], 100);
        EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][c], 10);
        EXPECT_FLOAT_EQ(grow[GR_LONG_DEBT][c], 300);
        EXPECT_FLOAT_EQ(grow[GR_LONG_RATE][c], 8);
        EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][c], 0);
    }
}

TEST(GrowthInputs, AllYearsOfferTheFigureTypedBefore) {
    fresh();
    std::string keys = title + entry + "IA " + fields({"", "", "", ""}) + fields({"5000", "", "", "", ""});
    EXPECT_EQ(play(keys), CON_EXIT_EOF);  // ends in the first rate field
    for (int c = 0; c < 5; c++) {
        EXPECT_FLOAT_EQ(grow[GR_SHORT_DEBT][c], 5000);
        EXPECT_EQ(trim(vcon::text(2 + 4, 27 + 10 * c, 8)), "5000");
    }
    EXPECT_EQ(trim(vcon::text(2 + 5, 27, 8)), "0");  // the next row starts again
    EXPECT_EQ(trim(vcon::text(2 + 1, 3, 76)), "Present Year   Year2     Year3     Year4     Year5");
    EXPECT_EQ(trim(vcon::text(2 + 3, 3, 10)), "New Equity");
}

TEST(GrowthInputs, FinancialSourceWithMonthlyFigures) {
    fresh();
    // One monthly period typed on the statement screens, field by field.
    std::string stm = title + "f\r" + "I1M" + fields({"100", "0", "0", "0", "0", "0", "0", "0", "0", "0"}) + "\r" +
                      fields({"50", "20", "30", "0", "0", "400", "0", "600", "100"}) + "\r" +
                      fields({"1000", "600", "200", "0", "10", "20", "40", "15", "8", "8.5"}) + "\r\r ";
    EXPECT_EQ(play(stm + entry + "F "), CON_EXIT_EOF);
    EXPECT_EQ(mult, 12);
    EXPECT_FLOAT_EQ(grow[GR_EQUITY][0], 700);
    // Current liabilities less the current long-term debt and the
    // short-term debt, which have rows of their own.
    EXPECT_FLOAT_EQ(grow[GR_CUR_LIAB][0], 30);
    EXPECT_FLOAT_EQ(grow[GR_SHORT_DEBT][0], 50);
    EXPECT_FLOAT_EQ(grow[GR_LONG_DEBT][0], 420);
    EXPECT_FLOAT_EQ(grow[GR_TOTAL_DEBT][0], 500);
    EXPECT_FLOAT_EQ(grow[GR_ASSETS][0], totliabeq.v[0]);
    // Income figures annualised, balance-sheet figures as they stand.
    EXPECT_FLOAT_EQ(grow[GR_GROSS_PROFIT][0], 210 * 12);
    EXPECT_FLOAT_EQ(grow[GR_TAX][0], 40 * 12);
    EXPECT_FLOAT_EQ(grow[GR_DIVIDENDS][0], 15 * 12);
    for (int c = 0; c < 5; c++) {
        EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][c], 8);
        EXPECT_FLOAT_EQ(grow[GR_LONG_RATE][c], 8.5);
        EXPECT_FLOAT_EQ(grow[GR_LONG_DEBT][c], 420);
        EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][c], 0);
    }
}

TEST(GrowthInputs, SourcesThatHoldNoDataAskAgain) {
    Scratch s;
    struct Case {
        std::string answer;
        int y;
        const char* message;
    } cases[] = {
        {"F", 1, "Financial contains no data, repeat selections."},
        {"S"
         "ZZZZ",
         2, "      This file contains no data, repeat selections.       "},
    };
    for (auto& c : cases) {
        fresh();
        EXPECT_EQ(play(title + entry + c.answer), CON_EXIT_EOF);
        EXPECT_EQ(vcon::text(10 + c.y, 11, (int)strlen(c.message)), c.message);
        fresh();
        EXPECT_EQ(play(title + entry + c.answer + " "), CON_EXIT_EOF);
        EXPECT_EQ(trim(vcon::text(12, 11, 50)), "Use data from (F)inancial, (S)aved File or (I)nput");
        EXPECT_EQ(trim(vcon::text(11, 11, 59)), "");
        EXPECT_EQ(trim(vcon::text(13, 11, 59)), "");
    }
    EXPECT_TRUE(s.files().empty());
    // Any other answer takes the statements without the sales check.
    fresh();
    EXPECT_EQ(play(title + entry + "X "), CON_EXIT_EOF);
    EXPECT_EQ(slcdata[0], 'X');
    EXPECT_EQ(trim(vcon::text(3, 21, 7)), "Display");
}

namespace {
std::string line(const std::vector<int>& v) {
    std::string s;
    char b[32];
    for (int x : v) {
        snprintf(b, sizeof b, "%8d|", x);
        s += b;
    }
    return s;
}
const std::string saved =
    "TEST FILE \r\n" + line({999,  100,  200,  300,  400, 5000, 5000, 5000, 5000, 5000,       8,   8,   8,   8, 8, 1000,
                             1000, 1000, 1000, 1000, 9,   9,    9,    9,    9,    1000000000, 500, 600, 100, 50}) +
    "\r\n";
const std::string all29 = std::string(29, '\r');
}  // namespace

TEST(GrowthInputs, SavedFileFillsEveryField) {
    Scratch s;
    spit("TEST62", saved);
    fresh();
    EXPECT_EQ(play(title + entry + "\rtest " + all29), CON_EXIT_EOF);  // S kept
    EXPECT_STREQ(gfile, "TEST62");
    // The fields showed the file's figures, the rates in percent, and a
    // figure too wide for its field in a form that reads back the same.
    struct Cell {
        int y, c;
        const char* text;
    } cells[] = {{3, 1, "100"},
                 {3, 4, "400"},
                 {4, 0, "5000"},
                 {5, 2, "8"},
                 // clang-format off
                 {7, 4, "9"},   {8, 0, "1e9"}, {9, 0, "500"}, {13, 0, "50"}};
    // clang-format on
    for (auto& c : cells) EXPECT_EQ(trim(vcon::text(2 + c.y, 27 + 10 * c.c, 8)), c.text);
    // New Equity of Year1 from the file is ignored.
    EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][0], 0);
    EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][3], 300);
    EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][0], tofloat(0.08L));

    fresh();
    EXPECT_EQ(play(title + entry + "\rtest " + all29 + " "), CON_EXIT_EOF);
    for (int c = 0; c < 5; c++) {
        EXPECT_FLOAT_EQ(grow[GR_SHORT_DEBT][c], 5000);
        EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][c], 8);
        EXPECT_FLOAT_EQ(grow[GR_LONG_RATE][c], 9);
    }
    EXPECT_FLOAT_EQ(grow[GR_EQUITY][0], 1e9);
    EXPECT_FLOAT_EQ(grow[GR_DIVIDENDS][0], 50);
    EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][0], 0);
}

TEST(GrowthInputs, AFilledFieldLeftAloneKeepsTheTableValue) {
    Scratch s;
    // Values that need more than 8 characters: the fields show the nearest
    // figure, the table keeps what the file holds unless a field is typed over.
    spit("WIDE62", "WIDE FILE \r\n" + line({0, 0, 0,    0,    0,         5000, 5000, 5000, 5000, 5000, 8, 8, 8,
                                            8, 8, 1000, 1000, -12345678, 1000, 1000, 9,    9,    9,    9, 9}) +
                       "123456790528|" + line({500, 600, 100, 50}) + "\r\n");
    fresh();
    EXPECT_EQ(play(title + entry + "\rwide " + std::string(25, '\r') + "7\r" + std::string(3, '\r')), CON_EXIT_EOF);
    EXPECT_EQ(trim(vcon::text(2 + 8, 27, 8)), "123457e6");
    EXPECT_EQ(trim(vcon::text(2 + 6, 47, 8)), "-12346e3");
    EXPECT_EQ(grow[GR_EQUITY][0], 123456790528.0f);
    EXPECT_EQ(grow[GR_LONG_DEBT][2], -12345678.0f);
    EXPECT_EQ(grow[GR_CUR_LIAB][0], 7);  // typed over
    EXPECT_EQ(grow[GR_SHORT_RATE][0], tofloat(0.08L));
}

TEST(GrowthInputs, RerunFromAFileKeepsAFraction) {
    Scratch s;
    spit("TEST62", saved);
    fresh();
    // First run: the short-term rate of Year1 typed as 8.5 over the file's 8.
    std::string first =
        title + entry + "\rtest " + std::string(4, '\r') + std::string(5, '\r') + "8.5\r" + std::string(19, '\r') + " ";
    // Re-run: every field left as the table fills it.
    EXPECT_EQ(play(first + shown + "  Y" + all29), CON_EXIT_EOF);
    EXPECT_EQ(trim(vcon::text(2 + 5, 27, 8)), "8.5");
    EXPECT_EQ(trim(vcon::text(2 + 5, 37, 8)), "8");
    EXPECT_FLOAT_EQ(grow[GR_SHORT_RATE][0], tofloat(0.085L));
}

// ------------------------------------------------------------ save dialogue

// Growth inputs typed and not saved: F10 at the menu bar asks before they
// are lost; once saved it ends at once.
TEST(GrowthSave, F10AsksWhileInputsAreUnsaved) {
    Scratch s;
    const std::string quit = session::F10 + session::F10;
    fresh();
    EXPECT_EQ(play(worked + quit), CON_EXIT_EOF);
    EXPECT_NE(vcon::row(25).find("Do you want to terminate? Y,N"), std::string::npos) << vcon::dump();
    fresh();
    EXPECT_EQ(play(worked + shown + "  \rNab\r " + quit), 0) << vcon::dump();
}

TEST(GrowthSave, DialogueWritesTheFileOrNothing) {
    // Short-term debt 5000 at 8 %, a negative new equity, 8.5 and 9.5 %.
    std::string run =
        title + entry + "IA " + fields({"-250", "", "", ""}) +
        fields({"5000", "", "", "", "", "8", "", "", "", "", "1000", "", "", "", "", "8.5", "9.5", "", "", ""}) +
        fields({"2000", "500", "600", "100", "50"}) + " " + shown + "  \r";
    // The rates with a fraction keep it.
    std::string want =
        "AB   FILE \r\n" +
        line({0, -250, -250, -250, -250, 5000, 5000, 5000, 5000, 5000, 8, 8, 8, 8, 8, 1000, 1000, 1000, 1000, 1000}) +
        "     8.5|     9.5|     9.5|     9.5|     9.5|" + line({2000, 500, 600, 100, 50}) + "\r\n";
    struct Case {
        std::string answer;
        const char* file;  // nullptr: nothing written
    } cases[] = {{"Nab\r", "AB  62"}, {"\r", nullptr}, {"D", nullptr}, {"C", nullptr}};
    for (auto& c : cases) {
        Scratch s;
        fresh();
        EXPECT_EQ(play(run + c.answer + " "), CON_EXIT_EOF);
        if (c.file) {
            ASSERT_EQ(s.files(), std::vector<std::string>{c.file});
            EXPECT_EQ(slurp(c.file), want);
            EXPECT_STREQ(gnamee, "AB  ");
        } else {
            EXPECT_TRUE(s.files().empty()) << c.answer;
        }
        EXPECT_EQ(trim(vcon::text(3, 21, 7)), "Display");  // back at the menu
    }
}

// Saved, then recalled and run again with every field as the file fills
// it: the same projection, figure for figure, rates with a fraction too.
TEST(GrowthSave, SavedFileReadsBack) {
    Scratch s;
    std::string run =
        title + entry + "IA " + fields({"-250", "", "", ""}) +
        fields({"5000", "", "", "", "", "7.5", "", "6.25", "", "", "1000", "", "", "", "", "8.5", "9.5", "", "", ""}) +
        fields({"2000", "-500", "600", "100", "50"}) + " " + shown + "  \r";
    fresh();
    EXPECT_EQ(play(run), CON_EXIT_EOF);
    float projected[GR_ROWS][5];
    std::memcpy(projected, grow, sizeof grow);

    fresh();
    EXPECT_EQ(play(run + "Nab\r " + "\r" + "\rab\r " + all29 + " "), CON_EXIT_EOF);
    EXPECT_FLOAT_EQ(grow[GR_NEW_EQUITY][1], -250);
    EXPECT_FLOAT_EQ(grow[GR_CUR_LIAB][0], -500);
    for (int r = 0; r < GR_USED; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(grow[r][c], projected[r][c]) << "row " << r << ", year " << c + 1;
}

TEST(GrowthInputs, AFieldLeftWithAKeyWithoutCodeShowsTheStoredValue) {
    const std::string F11{'\0', (char)SC_F11};
    struct Case {
        const char* what;
        std::string before;  // the keys up to the field
        int y, c;            // its window row and year
        int row;             // its table row
        const char* shown;
        std::string after;   // the keys of the fields after it
        int next_y, next_c;  // the field after it
    } cases[] = {
        {"typed input", title + entry + "IP ", 4, 0, GR_SHORT_DEBT, "0",
         fields({"10", "300", "8", "1000", "200", "240", "50", "30"}), 5, 0},
        {"a saved file", title + entry + "\rtest ", 3, 1, GR_NEW_EQUITY, "100", std::string(28, '\r'), 3, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scratch s;
        spit("TEST62", saved);
        fresh();
        // The screen cells of the field and of the one after it.
        const int r = 2 + k.y, c = 27 + 10 * k.c, nr = 2 + k.next_y, nc = 27 + 10 * k.next_c;
        float stored = -1;
        int code = play(k.before + "42" + F11, {[&] {
                                                    EXPECT_EQ(trim(vcon::text(r, c, 8)), k.shown);  // not the 42 typed
                                                    vcon::type(k.after);
                                                },
                                                [&] {
                                                    // Shown as a stored field is.
                                                    EXPECT_EQ(vcon::attr(r, c), vcon::attr(nr, nc));
                                                    stored = grow[k.row][k.c];
                                                    vcon::type(" ");
                                                }});
        EXPECT_EQ(code, CON_EXIT_EOF);
        EXPECT_EQ(stored, std::stof(k.shown));
    }
}
