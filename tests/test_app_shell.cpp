// The program shell: title screen, menu bar, leaving the program, the
// growth sub-menu, and the screen field helpers.
#include <cmath>

#include "support.h"

using namespace session;

TEST(Shell, TitleScreen) {
    fresh();
    int code = play(START.substr(0, 1));  // stop at the title screen's key
    EXPECT_EQ(code, CON_EXIT_EOF);
    EXPECT_EQ(TOP_LINE, 0);
    EXPECT_EQ(CLR_TONE, 0);
    EXPECT_EQ(vcon::text(7, 21, 12), "KORVANTA 2.0");
    struct Line {
        int row, col;
    } publisher[] = {{10, 32}, {11, 23}, {12, 29}, {13, 19}, {18, 25}};
    for (const Line& l : publisher) {
        EXPECT_EQ(vcon::text(l.row, 1, l.col - 1), std::string(l.col - 1, ' ')) << l.row;
        EXPECT_NE(vcon::ch(l.row, l.col), ' ') << l.row;
        EXPECT_EQ(vcon::attr(l.row, l.col), vcon::attr(7, 21)) << l.row;
    }
    EXPECT_EQ(vcon::row(1), std::string(80, ' '));  // no status line on the title screen
    EXPECT_EQ(vcon::text(25, 1, 39), "              Press any key to continue");
}

TEST(Shell, MenuBarAfterTheTitle) {
    fresh();
    EXPECT_EQ(play(START), CON_EXIT_EOF);
    EXPECT_EQ(TOP_LINE, 1);
    EXPECT_EQ(vcon::text(1, 1, 10), "Financials");
    EXPECT_EQ(vcon::text(1, 17, 6), "Growth");
    EXPECT_EQ(vcon::text(1, 33, 6), "Ratios");
    EXPECT_EQ(vcon::attr(1, 33), 0x74);                      // "Ratios" highlighted first
    EXPECT_EQ(vcon::text(7, 21, 12), std::string(12, ' '));  // the title screen is gone
}

TEST(Shell, F10LeavesWithABlankScreen) {
    fresh();
    EXPECT_EQ(play(START + F10), 0);
    EXPECT_NE(xgoodbye, 0);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(vcon::row(r), std::string(80, ' ')) << r;
    int row, col;
    vcon::cursor(&row, &col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_STREQ(con_outcome_text(), "");
}

TEST(Shell, AltXAsksAndEndsOnYes) {
    fresh();
    int code = play(START + ALTX,
                    {[] {
                         EXPECT_NE(vcon::text(25, 1, 39).find("Do you want to terminate? Y,N"), std::string::npos)
                             << vcon::row(25);
                         vcon::type("n");  // the menu goes on
                     },
                     [] {
                         EXPECT_EQ(vcon::text(1, 1, 10), "Financials");
                         vcon::type(ALTX + "y");
                     }});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vcon::text(25, 1, 28), " Normal end to this program.");
}

TEST(Shell, EveryItemComesBackToAFreshMenu) {
    fresh();
    // Growth, then leave its sub-menu; Ratios; the bar is back each time
    // with "Ratios" highlighted and no window left over.
    int code = play(START + "g\r", {[] {
                                        EXPECT_EQ(W_NUM, 1);
                                        EXPECT_EQ(vcon::text(2 + 1, 20 + 1, 7), "Display");
                                        EXPECT_EQ(vcon::text(2 + 2, 20 + 1, 5), "Entry");
                                        vcon::type(F10);
                                    },
                                    [] {
                                        EXPECT_EQ(W_NUM, 0);
                                        EXPECT_EQ(vcon::attr(1, 33), 0x74);
                                        EXPECT_EQ(vcon::text(4, 21, 5), "     ");
                                        vcon::type("\r");  // Ratios
                                    },
                                    [] {
                                        EXPECT_EQ(W_NUM, 1);
                                        vcon::type(" ");  // leave the report
                                    },
                                    [] {
                                        EXPECT_EQ(W_NUM, 0);
                                        EXPECT_EQ(vcon::attr(1, 33), 0x74);
                                        vcon::type(F10);
                                    }});
    EXPECT_EQ(code, 0);
}

namespace {

// Runs fn with the kit started and TOP_LINE 1, as the menus leave it.
void onscreen(const std::function<void()>& fn) {
    fresh();
    vcon::run([&] {
        CLR_TONE = 0;
        clr_scrn("");
        fn();
    });
}

}  // namespace

TEST(FieldHelpers, FiguresFitNineCells) {
    struct Case {
        float v;
        bool twodec;
        const char* want;  // the 9 cells from the column
    } cases[] = {
        // clang-format off
        {0.4f, false, "       0 "},      {-0.6f, false, "      -1 "},    {1.005f, true, "    1.00 "},
        {123456789.0f, false, "123456792"}, {-99999992.0f, false, "-99999992"}, {1e9f, false, "1.000e+09"},
        {-1e8f, false, "-1.00e+08"},     {999999.9f, true, "999999.88"}, {1e6f, true, "1.000e+06"},
        {-123456.0f, true, "-1.23e+05"},    {3e38f, false, "3.000e+38"},   {INFINITY, false, "     inf "},
        {-INFINITY, true, "    -inf "},  {NAN, false, "     nan "},
        // clang-format on
    };
    onscreen([&] {
        for (const Case& c : cases) {
            tput(5, 9, "#         ");
            if (c.twodec) fldput(5, 10, c.v);
            else flput(5, 10, c.v);
            EXPECT_EQ(vcon::text(6, 10, 9), c.want) << c.v;
            EXPECT_EQ(vcon::ch(6, 9), '#');
            EXPECT_EQ(vcon::attr(6, 10), 0x0A);  // window 0 in `high`
        }
    });
}

TEST(FieldHelpers, PeriodColumnsFollowRep) {
    YearTotals t = {{1, 2, 3}};
    for (int periods = 0; periods <= 3; ++periods) {
        onscreen([&] {
            rep = periods;
            tput(4, 40, std::string(39, 'x').c_str());
            reflput(4, t);
            for (int p = 0; p < 3; ++p) {
                std::string want = p < periods ? "       " + std::to_string(p + 1) : "xxxxxxxx";
                EXPECT_EQ(vcon::text(5, 47 + 11 * p, 8), want) << periods << "/" << p;
            }
        });
    }
    // reprompt offers the same columns; with rep 0 it reads no key.
    onscreen([] {
        rep = 0;
        reprompt(cash, 8, 3);
        EXPECT_STREQ(cash.t[0], "0");
    });
    fresh();
    rep = 2;
    int code = vcon::run([] {
        clr_scrn("");
        vcon::type("5\r6\r7\r");
        reprompt(cash, 8, 3);
    });
    EXPECT_EQ(code, -1);
    EXPECT_STREQ(cash.t[0], "5       ");
    EXPECT_STREQ(cash.t[1], "6       ");
    EXPECT_STREQ(cash.t[2], "0");
    EXPECT_EQ(vcon::text(4, 58, 8), "6       ");
    EXPECT_EQ(vcon::text(4, 69, 8), "        ");
}
