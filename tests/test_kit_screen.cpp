// Colours, cursor placement, screen cells, start-up and window text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support.h"

namespace {

// The kit started as the application starts it: first screen without a
// status line, then with one.
void start(int top_line = 1) {
    fresh();
    CLR_TONE = 0;
    TOP_LINE = 0;
    clr_scrn("");
    TOP_LINE = (uint8_t)top_line;
    clr_scrn("");
}

int clr(int code, int attrib) {
    set_clr(code, attrib);
    return CLR_CODE;
}

}  // namespace

TEST(KitColour, ColourScreenTable) {
    start();
    struct Case {
        int code, attrib, want;
    } cases[] = {
        {0, low, 0x02},
        {1, high, 0x1F},
        {1, blink, 0x9F},
        {3, blank, 0x44},
        {0, alt_reverse, 0x74},
        {TOP_CODE, low, 0x56},
        {TOP_CODE, high, 0x5E},
        {ER_CODE, low, 0x42},
        {ER_CODE, high, 0x4A},
        {ER_CODE, blink, 0xCA},
        {ER_CODE, alt_high, 0x4F},
        {2, reverse, 0x30},
        {1, alt_low, 0x43},
        {4, 8, 0x8B},
        {5, 9, 0x17},
        {6, alt_high, 0x0A},
    };
    for (const Case& c : cases) EXPECT_EQ(clr(c.code, c.attrib), c.want) << c.code << "/" << c.attrib;
}

TEST(KitColour, PreviousSelectionSkipsStatusAndMessageColours) {
    start();
    set_clr(2, reverse);
    EXPECT_EQ(clr(PREV_CODE, low), 0x30);
    set_clr(TOP_CODE, high);
    set_clr(ER_CODE, blink);
    EXPECT_EQ(clr(PREV_CODE, high), 0x30);
    EXPECT_EQ(OLD_CODE, 2);
    EXPECT_EQ(OLD_BRIG, reverse);
}

TEST(KitColour, MonochromeIgnoresTheCode) {
    fresh();
    vcon::state().mode = 7;
    CLR_TONE = 0;
    clr_scrn("");
    EXPECT_EQ(COLOR_SC, 0);
    EXPECT_EQ(SCRN_PTR, MONO_SEG);
    const int want[8] = {0x07, 0x0F, 0x70, 0x8F, 0x00, 0x01, 0x09, 0x78};
    for (int a = 0; a < 8; ++a) EXPECT_EQ(clr(3, a), want[a]);
    EXPECT_EQ(clr(ER_CODE, high), 0x0F);
    set_clr(2, reverse);
    EXPECT_EQ(clr(PREV_CODE, low), 0x07);
    EXPECT_EQ(vcon::row(2)[0], ' ');
    EXPECT_EQ(vcon::attr(2, 1), 0x07);  // the screen clear in low
}

TEST(KitColour, CodesOutsideTheTableUseEntryZero) {
    start();
    EXPECT_EQ(clr(7, low), 0x02);
    EXPECT_EQ(clr(-1, high), 0x0A);
    COLOR[1].ALT_CLR = 40;
    EXPECT_EQ(clr(1, alt_low), 0x02);
}

TEST(KitScreen, ScrnMapWrapsRowsAndTheScreen) {
    start();
    set_clr(1, low);
    scrn_map("0123456789", 25, 75);
    EXPECT_EQ(vcon::text(25, 75, 6), "012345");
    EXPECT_EQ(vcon::text(1, 1, 4), "6789");
    EXPECT_EQ(vcon::attr(1, 4), 0x17);

    scrn_map("AB", 3, 0);  // column 0: the last column of the row before
    EXPECT_EQ(vcon::text(2, 80, 1), "A");
    EXPECT_EQ(vcon::text(3, 1, 1), "B");
    scrn_map("CD", 0, 5);  // row 0: the last row
    EXPECT_EQ(vcon::text(25, 5, 2), "CD");
    scrn_map("E", 3, 81);  // past the right edge: the next row
    EXPECT_EQ(vcon::text(4, 1, 1), "E");
    scrn_map("F", -30000, -30000);  // far out, still on the screen
    scrn_map("G", 30000, 30000);
}

TEST(KitScreen, ScrnMapLongerThanTheScreenEndsWithTheHead) {
    start();
    std::string s(2000 + 3, 'x');
    s[0] = 'H';
    s[2000] = 'T';
    scrn_map(s.c_str(), 1, 1);
    // The tail wrapped over the top-left corner, but the head is written last.
    EXPECT_EQ(vcon::text(1, 1, 1), "H");
    std::string t(2000 + 10, '.');
    // 5 cells fit from (25, 76); the rest laps the screen twice from (1, 1),
    // and the first lap is written after the second.
    t[5] = 'h';
    t[5 + 2000] = 'w';
    scrn_map(t.c_str(), 25, 76);
    EXPECT_EQ(vcon::text(1, 1, 1), "h");
}

TEST(KitScreen, SetCrsrNormalises) {
    start();
    WINDW& w = WINDOW[0];  // rows 1 to 24 of the screen, 80 columns
    EXPECT_EQ(w.X, 0);
    EXPECT_EQ(w.H, 25);
    EXPECT_EQ(w.W, 81);
    struct Case {
        int row, col, wrow, wcol;
    } cases[] = {
        // clang-format off
        {1, 0, 24, 80}, {1, 1, 1, 1}, {1, 81, 2, 1}, {24, 81, 1, 1}, {0, 5, 24, 5},
        // clang-format on
        {25, 5, 1, 5},
        {3, -80, 1, 80},
        {30000, 30000, 0, 0},
        {-30000, -30000, 0, 0},
    };
    for (const Case& c : cases) {
        set_crsr(c.row, c.col);
        EXPECT_GE(_CURSOR.X, 1);
        EXPECT_LE(_CURSOR.X, 24);
        EXPECT_GE(_CURSOR.Y, 1);
        EXPECT_LE(_CURSOR.Y, 80);
        if (c.wrow == 0 || c.wcol == 0) continue;  // only bounded
        EXPECT_EQ(_CURSOR.X, c.wrow) << c.row << "," << c.col;
        EXPECT_EQ(_CURSOR.Y, c.wcol) << c.row << "," << c.col;
    }
    set_crsr(1, 0);
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 23);  // screen row 24
    EXPECT_EQ(c, 79);
}

TEST(KitScreen, SetCrsrOnAWindowWithoutInterior) {
    start();
    WINDOW[1] = WINDOW[0];
    WINDOW[1].X = 5;
    WINDOW[1].Y = 7;
    W_NUM = 1;
    for (int hw : {0, 1}) {
        WINDOW[1].H = WINDOW[1].W = (uint8_t)hw;
        set_crsr(9, -4);
        EXPECT_EQ(_CURSOR.X, 1);
        EXPECT_EQ(_CURSOR.Y, 1);
    }
}

TEST(KitStart, FirstClearInitialisesTheKit) {
    fresh();
    vcon::state().brk = 1;
    CLR_TONE = 0;
    TOP_LINE = 0;
    clr_scrn("");
    EXPECT_EQ(CLR_INIT, 1);
    EXPECT_EQ(_brkflag, 1);
    EXPECT_EQ(vcon::state().brk, 0);
    EXPECT_EQ(MAX_WIND, 14650);
    EXPECT_EQ(_SIZMEM, vcon::state().memory);
    EXPECT_EQ(COLOR_SC, 3);
    EXPECT_EQ(SCRN_PTR, CLR_SEG);
    EXPECT_EQ(EGA_SCRN, 3);
    EXPECT_EQ(W_NUM, 0);
    const int codes[10] = {0, 1, 2, 3, 4, 5, 6, 1, 2, 3};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(WINDOW[i].CODE, codes[i]);
        EXPECT_EQ(WINDOW[i].P, 3);
    }
    EXPECT_STREQ(_RFILES[0].name, "stdin");
    EXPECT_STREQ(_RFILES[2].name, "stderr");
    EXPECT_EQ(_RFILES[4].buffer, nullptr);
    EXPECT_NE(_RFILES[19].buffer, nullptr);
    // The identification line beeped, then the start-up waited 7 ticks.
    ASSERT_EQ(vcon::state().tones.size(), 1u);
    EXPECT_EQ(vcon::state().tones[0].divisor, 1028);
    EXPECT_EQ(vcon::state().tones[0].ticks, 2u);
    // Every cell blank in code 0 low, the legend at the bottom left.
    EXPECT_EQ(vcon::row(1), std::string(80, ' '));
    EXPECT_EQ(vcon::attr(12, 40), 0x02);
    EXPECT_EQ(vcon::text(25, 1, 9), "Alt+XQuit");
    EXPECT_EQ(vcon::text(25, 41, 39), std::string(39, ' '));
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
}

TEST(KitStart, LaterClearsDropWindowsAndKeepWindowZero) {
    start();
    WINDOW[1] = {2, 2, 22, 77, 0, WINDOW[0].SCREEN, nullptr, 1};
    WINDOW[2] = {5, 5, 4, 10, 0, WINDOW[0].SCREEN, nullptr, 2};
    W_NUM = 2;
    MAX_WIND -= 3667 + 122;
    xgoodbye = 1;
    clr_scrn("  Ledger  ");
    EXPECT_EQ(MAX_WIND, 14650);
    EXPECT_EQ(W_NUM, 0);
    EXPECT_EQ(xgoodbye, 0);
    EXPECT_EQ(WINDOW[1].H, 0);
    EXPECT_EQ(WINDOW[2].W, 0);
    EXPECT_EQ(WINDOW[2].P, 3);
    EXPECT_EQ(WINDOW[0].X, 0);  // as TOP_LINE stood at the first call
    // The title centred in 32: 26 blanks left, 13 before it.
    EXPECT_EQ(std::string(WINDOW[0].FUNCTION), std::string(13, ' ') + "Ledger" + std::string(13, ' '));
    EXPECT_EQ(vcon::text(1, 25, 32), WINDOW[0].FUNCTION);
    EXPECT_EQ(vcon::attr(1, 25), 0x5E);
    // Clearing level 0 passes window 0's own title back in.
    clr_scrn(WINDOW[0].FUNCTION);
    EXPECT_EQ(vcon::text(1, 38, 6), "Ledger");
    clr_scrn("ABC");
    EXPECT_EQ(vcon::text(1, 25, 32), std::string(15, ' ') + "ABC" + std::string(14, ' '));
}

TEST(KitStart, TooLittleMemoryEnds203) {
    fresh();
    vcon::state().memory = 19999;
    vcon::state().mode = 7;
    MAX_WIND = 90000;  // used as 65000
    testing::internal::CaptureStdout();
    int code = vcon::run([] { clr_scrn(""); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 203);
    EXPECT_EQ(out,
              " Too little memory allocated - 203\n 19999 70000"
              "\n** FATAL ERROR - Record this code **\n\n");
    EXPECT_EQ(vcon::state().mode, 7);  // not recorded yet, so left alone
    EXPECT_EQ(vcon::state().tones.size(), 0u);
}

TEST(KitStart, MaxWindAbove65000IsUsedAs65000) {
    fresh();
    MAX_WIND = 70000;
    clr_scrn("");
    EXPECT_EQ(MAX_WIND, 65000 - 350);
}

TEST(KitText, DisplayWrapsAtTheWindowBorder) {
    start();
    WINDOW[1] = {2, 2, 10, 77, 3, WINDOW[0].SCREEN, nullptr, 1};  // interior 76 wide
    W_NUM = 1;
    std::string s;
    for (int i = 0; i < 100; ++i) s.push_back((char)('A' + i % 26));
    display(s.c_str(), 1, 1, high);
    EXPECT_EQ(vcon::text(3, 3, 76), s.substr(0, 76));
    EXPECT_EQ(vcon::text(4, 3, 24), s.substr(76));
    EXPECT_EQ(vcon::attr(3, 3), 0x1F);
    EXPECT_EQ(_CURSOR.X, 2);
    EXPECT_EQ(_CURSOR.Y, 25);
    display("xyz", 0, 0, high);  // at the logical cursor
    EXPECT_EQ(vcon::text(4, 27, 3), "xyz");
    EXPECT_EQ(_CURSOR.Y, 28);

    display("12345", 3, 74, low);  // continuation lines start at the same column
    EXPECT_EQ(vcon::text(5, 76, 3), "123");
    EXPECT_EQ(vcon::text(6, 76, 2), "45");
    EXPECT_EQ(_CURSOR.X, 4);
    EXPECT_EQ(_CURSOR.Y, 76);
    display("end", 9, 74, low);  // ends at the border: the next row wraps to row 1
    EXPECT_EQ(_CURSOR.X, 1);
    EXPECT_EQ(_CURSOR.Y, 1);
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 2);
    const char text[] = "const";
    display(text, 1, 1, low);
    EXPECT_STREQ(text, "const");
}
