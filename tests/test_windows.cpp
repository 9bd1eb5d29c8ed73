// Windows: geometry, frames and titles, hidden edges, the save pool and the
// stack of levels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Screen = std::vector<uint8_t>;

Screen snap() { return Screen(con_screen, con_screen + sizeof con_screen); }

// Rows 2 to 24 filled with a pattern, so a restore shows exactly.
void pattern() {
    for (int r = 2; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) {
            uint8_t* p = &con_screen[((r - 1) * 80 + c - 1) * 2];
            p[0] = (uint8_t)('A' + (r * 7 + c) % 26);
            p[1] = (uint8_t)(r * 3 + c);
        }
}

uint8_t cell_ch(const Screen& s, int r, int c) { return s[((r - 1) * 80 + c - 1) * 2]; }

// Cells that differ between two screens, outside the memory gauge (row 1,
// columns 1 to 13, which every open and close redraws).
int differences(const Screen& a, const Screen& b, int r0 = 1, int c0 = 1, int r1 = 0, int c1 = 0) {
    int n = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            if (r == 1 && c <= 13) continue;
            if (r >= r0 && r <= r1 && c >= c0 && c <= c1) continue;
            int i = ((r - 1) * 80 + c - 1) * 2;
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) ++n;
        }
    return n;
}

}  // namespace

TEST(Windows, FrameTitleAndCursor) {
    start_kit();
    EXPECT_EQ(mk_wndw(5, 10, 9, 30, "Title"), 1);
    EXPECT_EQ(W_NUM, 1);
    const WINDW& w = WINDOW[1];
    EXPECT_EQ(w.X, 5);
    EXPECT_EQ(w.Y, 10);
    EXPECT_EQ(w.H, 4);
    EXPECT_EQ(w.W, 20);
    EXPECT_EQ(vcon::ch(5, 10), 201);
    EXPECT_EQ(vcon::ch(5, 11), 205);
    EXPECT_EQ(vcon::ch(5, 30), 187);
    EXPECT_EQ(vcon::ch(9, 10), 200);
    EXPECT_EQ(vcon::ch(9, 30), 188);
    for (int r = 6; r <= 8; ++r) {
        EXPECT_EQ(vcon::ch(r, 10), 186);
        EXPECT_EQ(vcon::text(r, 11, 19), std::string(19, ' '));
        EXPECT_EQ(vcon::ch(r, 30), 186);
    }
    // Centred: (W + 1 - tl) / 2 + Y = 18; everything in level 1's white on blue.
    EXPECT_EQ(vcon::text(5, 18, 5), "Title");
    EXPECT_EQ(vcon::ch(5, 17), 205);
    for (int c = 10; c <= 30; ++c) EXPECT_EQ(vcon::attr(5, c), 0x17) << c;
    EXPECT_EQ(vcon::attr(7, 20), 0x17);
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(_CURSOR.X, 1);
    EXPECT_EQ(_CURSOR.Y, 1);
}

TEST(Windows, HelpWindowTitleColumn) {
    start_kit();
    mk_wndw(8, 16, 17, 66, "HELP screen");
    EXPECT_EQ(WINDOW[1].W, 50);
    EXPECT_EQ(vcon::text(8, 36, 11), "HELP screen");
    EXPECT_EQ(vcon::ch(8, 35), 205);
    EXPECT_EQ(vcon::ch(8, 47), 205);
}

TEST(Windows, BorderSetsAndTitleStyles) {
    struct Case {
        int set, align, attrib;
        uint8_t corner, horizontal, vertical;
        int title_col;
        uint8_t title_attr;
    } cases[] = {
        {0, 0, low, 201, 205, 186, 11, 0x17},
        {1, 1, high, 218, 196, 179, 25, 0x1F},
        {2, 2, reverse, 176, 176, 176, 18, 0x71},
        {3, 3, low, 178, 178, 178, 18, 0x17},
    };
    for (const Case& k : cases) {
        start_kit();
        WINDOW[1].P = (uint8_t)(k.set << 5 | k.attrib << 2 | k.align);
        ASSERT_EQ(mk_wndw(5, 10, 9, 30, "Title"), 1);
        EXPECT_EQ(vcon::ch(5, 10), k.corner) << k.set;
        EXPECT_EQ(vcon::ch(5, 16), k.horizontal) << k.set;
        EXPECT_EQ(vcon::ch(7, 30), k.vertical) << k.set;
        EXPECT_EQ(vcon::text(5, k.title_col, 5), "Title") << k.set;
        EXPECT_EQ(vcon::attr(5, k.title_col), k.title_attr) << k.set;
        EXPECT_EQ(vcon::attr(6, 11), 0x17) << "interior back to low";
    }
}

TEST(Windows, TitleIsCutToTheInterior) {
    start_kit();
    ASSERT_EQ(mk_wndw(5, 10, 9, 15, "ABCDEFGH"), 1);
    EXPECT_STREQ(WINDOW[1].FUNCTION, "ABCD");
    EXPECT_EQ(vcon::text(5, 10, 6),
              "\xC9"
              "ABCD"
              "\xBB");
    EXPECT_EQ(mk_wndw(11, 10, 14, 12, nullptr), 2);
    EXPECT_STREQ(WINDOW[2].FUNCTION, "");
}

TEST(Windows, PoolHoldsThreeFullScreensAndComesBack) {
    start_kit();
    ASSERT_EQ(MAX_WIND, 14650);
    std::vector<int32_t> before;
    for (int i = 1; i <= 3; ++i) {
        before.push_back(MAX_WIND);
        ASSERT_EQ(mk_wndw(2, 2, 24, 79, ""), i);
        EXPECT_EQ(MAX_WIND, before.back() - 3667);
    }
    // Slots lie end to end from the start of the pool.
    EXPECT_EQ(kit_check(), nullptr);

    Screen s = snap();
    int32_t free = MAX_WIND;
    uint32_t t0 = vcon::state().now;
    EXPECT_EQ(mk_wndw(2, 2, 24, 79, "fourth"), -2);
    EXPECT_TRUE(shows_error("Insufficient Heap for window", 322));
    EXPECT_GE(vcon::state().now - t0, 36u);
    EXPECT_EQ(W_NUM, 3);
    EXPECT_EQ(MAX_WIND, free);
    EXPECT_EQ(differences(s, snap(), 25, 41, 25, 79), 0);

    // A smaller window still fits, and closing it gives its bytes back.
    EXPECT_EQ(mk_wndw(5, 5, 10, 30, ""), 4);
    EXPECT_EQ(rm_wndw(), 4);
    EXPECT_EQ(MAX_WIND, free);

    EXPECT_EQ(rm_wndw(), 3);
    EXPECT_EQ(MAX_WIND, before[2]);
    EXPECT_EQ(rm_wndw(), 2);
    EXPECT_EQ(rm_wndw(), 1);
    EXPECT_EQ(MAX_WIND, 14650);
    EXPECT_EQ(rm_wndw(), -1);
    EXPECT_EQ(MAX_WIND, 14650);

    // clr_scrn drops open windows and gives their bytes back as well.
    mk_wndw(2, 2, 24, 79, "");
    mk_wndw(5, 5, 10, 30, "");
    clr_scrn("");
    EXPECT_EQ(W_NUM, 0);
    EXPECT_EQ(MAX_WIND, 14650);
}

TEST(Windows, CloseRestoresExactlyTheCoveredCells) {
    start_kit();
    pattern();
    Screen s = snap();
    ASSERT_EQ(mk_wndw(5, 10, 9, 30, "T"), 1);
    EXPECT_EQ(differences(s, snap(), 5, 10, 9, 30), 0);
    ASSERT_EQ(mk_wndw(7, 25, 20, 60, "U"), 2);
    display("written inside", 1, 1, low);
    EXPECT_EQ(rm_wndw(), 2);
    EXPECT_EQ(differences(s, snap(), 5, 10, 9, 30), 0);
    EXPECT_EQ(vcon::text(7, 11, 19), std::string(19, ' '));  // level 1 is back as drawn
    EXPECT_EQ(rm_wndw(), 1);
    EXPECT_EQ(differences(s, snap()), 0);
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 1);  // row 1 of window 0 is screen row 2
    EXPECT_EQ(c, 0);
}

TEST(Windows, HiddenEdges) {
    struct Case {
        int top_line, top, left, bottom, right;
        int r0, c0, r1, c1;  // the cells the window covers
        bool top_border, left_border, bottom_border, right_border;
    } cases[] = {
        {1, 1, 0, 25, 81, 2, 1, 24, 80, false, false, false, false},
        {0, 0, 0, 25, 81, 1, 1, 24, 80, false, false, false, false},
        {1, 2, 0, 10, 40, 2, 1, 10, 40, true, false, true, true},
        {1, 10, 50, 25, 81, 10, 50, 24, 80, true, true, false, false},
        {1, 1, 20, 6, 40, 2, 20, 6, 40, false, true, true, true},
    };
    for (const Case& k : cases) {
        start_kit(k.top_line);
        pattern();
        Screen s = snap();
        ASSERT_EQ(mk_wndw(k.top, k.left, k.bottom, k.right, "Hidden title"), 1);
        Screen open = snap();
        EXPECT_EQ(differences(s, open, k.r0, k.c0, k.r1, k.c1), 0) << k.top << "," << k.left;
        // Which borders are drawn at the edges of the covered region.
        EXPECT_EQ(k.top_border, cell_ch(open, k.r0, k.c1 - 1) == 205) << k.top << "," << k.left;
        EXPECT_EQ(k.left_border, cell_ch(open, k.r1 - 1, k.c0) == 186) << k.top << "," << k.left;
        EXPECT_EQ(k.bottom_border, cell_ch(open, k.r1, k.c1 - 1) == 205) << k.top << "," << k.left;
        EXPECT_EQ(k.right_border, cell_ch(open, k.r1 - 1, k.c1) == 186) << k.top << "," << k.left;
        int title = (int)vcon::row(k.r0).find("Hidden title");
        EXPECT_EQ(k.top_border, title != (int)std::string::npos) << k.top << "," << k.left;
        EXPECT_EQ(rm_wndw(), 1);
        EXPECT_EQ(differences(s, snap()), 0) << k.top << "," << k.left;
    }
}

TEST(Windows, FullWorkAreaWindowInterior) {
    start_kit();
    Screen s = snap();
    ASSERT_EQ(mk_wndw(1, 0, 25, 81, "title"), 1);
    display("x", 1, 1, low);
    EXPECT_EQ(vcon::ch(2, 1), 'x');
    display("y", 23, 80, low);
    EXPECT_EQ(vcon::ch(24, 80), 'y');
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(vcon::attr(r, 40), 0x17);
    EXPECT_EQ(vcon::row(1).find("title"), std::string::npos);
    EXPECT_EQ(differences(s, snap(), 2, 1, 24, 80), 0);
}

TEST(Windows, InvalidCoordinatesChangeNothing) {
    struct Case {
        int top, left, bottom, right;
    } cases[] = {
        // clang-format off
        {5, 10, 6, 40}, {5, 10, 7, 11}, {0, 10, 8, 40}, {5, -1, 8, 40},
        // clang-format on
        {5, 10, 26, 40},
        {5, 10, 8, 82},
        {8, 10, 5, 40},
        {5, 40, 8, 10},
    };
    for (const Case& k : cases) {
        start_kit();
        pattern();
        Screen s = snap();
        uint32_t t0 = vcon::state().now;
        EXPECT_EQ(mk_wndw(k.top, k.left, k.bottom, k.right, "bad"), -4) << k.top << "," << k.left;
        EXPECT_TRUE(shows_error("Invalid Window co-ordinates", 321));
        EXPECT_GE(vcon::state().now - t0, 36u);
        EXPECT_EQ(W_NUM, 0);
        EXPECT_EQ(MAX_WIND, 14650);
        EXPECT_EQ(differences(s, snap(), 25, 41, 25, 79), 0);
    }
}

TEST(Windows, TenthLevelIsRefusedSilently) {
    start_kit();
    const uint8_t attrs[10] = {0, 0x17, 0x03, 0x43, 0x57, 0x06, 0x47, 0x17, 0x03, 0x43};
    for (int i = 1; i <= 9; ++i) {
        ASSERT_EQ(mk_wndw(1 + i, 2 * i, 6 + i, 20 + 2 * i, ""), i);
        EXPECT_EQ(vcon::attr(1 + i, 2 * i), attrs[i]) << "level " << i;
    }
    Screen s = snap();
    int32_t free = MAX_WIND;
    uint32_t t0 = vcon::state().now;
    EXPECT_EQ(mk_wndw(15, 30, 20, 60, "tenth"), -1);
    EXPECT_EQ(vcon::state().now, t0);
    EXPECT_EQ(W_NUM, 9);
    EXPECT_EQ(MAX_WIND, free);
    EXPECT_EQ(snap(), s);
    for (int i = 9; i >= 1; --i) EXPECT_EQ(rm_wndw(), i);
    EXPECT_EQ(MAX_WIND, 14650);
}

TEST(Windows, LevelNumberOutsideTheTable) {
    for (int level : {10, 11, 200}) {
        start_kit();
        W_NUM = (uint8_t)level;
        EXPECT_EQ(mk_wndw(5, 10, 9, 30, ""), -3) << level;
        EXPECT_TRUE(shows_error("Erroneous window number", 320));
        EXPECT_EQ(MAX_WIND, 14650);
        W_NUM = 0;
    }
}

TEST(Windows, OpenAndCloseResetTheMessageArea) {
    start_kit();
    disp_msg("Press any key to continue", 1);
    ASSERT_EQ(vcon::text(25, 15, 25), "Press any key to continue");
    mk_wndw(5, 10, 9, 30, "");
    EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
    disp_msg("Another message", 1);
    rm_wndw();
    EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
}

TEST(Windows, ClearWindow) {
    start_kit();
    mk_wndw(5, 10, 9, 30, "Title");
    Screen drawn = snap();
    display("some text", 2, 3, high);
    clr_wndw();
    EXPECT_EQ(snap(), drawn);
    EXPECT_EQ(_CURSOR.X, 1);
    EXPECT_EQ(_CURSOR.Y, 1);

    // At level 0 the whole screen is cleared, keeping level 0's title.
    rm_wndw();
    clr_scrn("Main");
    std::string status = vcon::text(1, 25, 32);
    display("level zero text", 3, 3, low);
    mk_wndw(5, 10, 9, 30, "");
    rm_wndw();
    clr_wndw();
    EXPECT_EQ(vcon::text(1, 25, 32), status);
    EXPECT_NE(status.find("Main"), std::string::npos);
    EXPECT_EQ(vcon::text(4, 1, 80), std::string(80, ' '));
    EXPECT_EQ(MAX_WIND, 14650);
}

// The kit's own check passes through a stack of windows opened, closed and
// cleared away, and names each kind of damage to the stack or the pool.
TEST(Windows, KitCheckFindsDamage) {
    start_kit();
    EXPECT_EQ(kit_check(), nullptr);
    ASSERT_EQ(mk_wndw(3, 5, 12, 40, "one"), 1);
    ASSERT_EQ(mk_wndw(6, 10, 20, 70, "two"), 2);
    EXPECT_EQ(kit_check(), nullptr);
    struct Case {
        const char* what;
        std::function<void()> harm, mend;
    };
    uint8_t* screen2 = WINDOW[2].SCREEN;
    const Case cases[] = {
        {"pool", [] { MAX_WIND -= 1; }, [] { MAX_WIND += 1; }},
        {"level 2: save area", [] { WINDOW[2].SCREEN += 2; }, [=] { WINDOW[2].SCREEN = screen2; }},
        {"level 2: title", [] { WINDOW[2].FUNCTION += 1; }, [] { WINDOW[2].FUNCTION -= 1; }},
        {"level 3 above", [] { WINDOW[3].H = 4; }, [] { WINDOW[3].H = 0; }},
        {"level 1: open but smaller", [] { WINDOW[1].W = 1; }, [] { WINDOW[1].W = 35; }},
    };
    for (const Case& c : cases) {
        c.harm();
        const char* why = kit_check();
        c.mend();
        ASSERT_NE(why, nullptr) << c.what;
        EXPECT_EQ(std::string(why).rfind(c.what, 0), 0u) << why;
        EXPECT_EQ(kit_check(), nullptr) << c.what;
    }
    rm_wndw();
    EXPECT_EQ(kit_check(), nullptr);
    clr_scrn("");
    EXPECT_EQ(kit_check(), nullptr);
}
