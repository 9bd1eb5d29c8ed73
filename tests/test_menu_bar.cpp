// The menu bar and its help window, driven by queued keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support.h"

namespace {

const char* MAIN = "Financials&Growth&Ratios&";
const char* OCQ = "Open&Close|Quit&";
const std::string KEYS_HINT = " Press F1 for HELP,  F10 to EXIT menu  ";
const std::string RUB_HINT = " Backspace rubs out selection code     ";

MenuOutcome bar(const char* items, int width, int start, const std::string& keys) {
    press(keys);
    int result = -99;
    int code = vcon::run([&] { result = top_menu(items, width, start); });
    return {code, result};
}

// The highlighted item of a bar on row r (0 when none is).
int lit(int width, int r = 1) {
    for (int c = 1; c <= 80; c += width + 1)
        if (vcon::attr(r, c) == 0x74) return (c - 1) / (width + 1) + 1;
    return 0;
}

std::vector<uint8_t> screen() { return {con_screen, con_screen + sizeof con_screen}; }
std::vector<uint8_t> row_cells(int r) { return {con_screen + (r - 1) * 160, con_screen + r * 160}; }

}  // namespace

TEST(MenuBar, MainMenuLayoutColoursAndMessageLine) {
    start_menus();
    MenuOutcome o = bar(MAIN, 15, 3, "");
    ASSERT_EQ(o.code, CON_EXIT_EOF);
    EXPECT_EQ(vcon::text(1, 1, 10), "Financials");
    EXPECT_EQ(vcon::text(1, 17, 6), "Growth");
    EXPECT_EQ(vcon::text(1, 33, 6), "Ratios");
    EXPECT_EQ(vcon::attr(1, 1), 0x5E);  // selectable
    EXPECT_EQ(vcon::attr(1, 17), 0x5E);
    EXPECT_EQ(vcon::attr(1, 33), 0x74);  // highlighted
    EXPECT_EQ(vcon::attr(1, 16), 0x55);  // painted blank between slots
    EXPECT_EQ(vcon::attr(1, 80), 0x55);
    EXPECT_EQ(vcon::text(1, 39, 42), std::string(42, ' '));

    EXPECT_EQ(vcon::text(25, 41, 39), KEYS_HINT);
    EXPECT_EQ(vcon::attr(25, 41), 0x42);
    EXPECT_TRUE(asks_selection());
}

// TOP_QUIT is asked at F10: 0 keeps the bar with its highlight, so the
// keys go on; anything else lets F10 end it.
TEST(MenuBar, TopQuitDecidesWhetherF10Ends) {
    static int asked, answer;
    struct Case {
        int answer;
        const char* keys;
        int result, asked;
    } cases[] = {{1, "<F10>", 0, 1}, {0, "<L><F10>\r", 2, 1}, {0, "<F10><F10>\r", 3, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        start_menus();
        asked = 0, answer = k.answer;
        TOP_QUIT = [] { return ++asked, answer; };
        MenuOutcome o = bar(MAIN, 15, 3, k.keys);
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.result, k.result);
        EXPECT_EQ(asked, k.asked);
    }
    // The pop-up menu does not ask.
    start_menus();
    asked = 0;
    TOP_QUIT = [] { return ++asked, 0; };
    press("<F10>");
    int result = -99;
    EXPECT_EQ(vcon::run([&] { result = menu("Display&Entry&", 10, 1, 1); }), -1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked, 0);
}

TEST(MenuBar, ResultsAndWhatIsLeftBehind) {
    struct Case {
        const char* items;
        int start;
        const char* keys;
        int result;
    } cases[] = {
        // clang-format off
        {MAIN, 3, "\r", 3},   {MAIN, 3, "<F10>", 0}, {MAIN, 3, "f\r", 1},
        {MAIN, 3, "fx\r", 2}, {OCQ, 1, "<R>\r", 3},  {OCQ, 3, "<L>\r", 1},
        {OCQ, 1, "c\r", 1},   {OCQ, 2, "\r", 3},
        // clang-format on
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.items) + " keys " + k.keys);
        start_menus();
        std::vector<uint8_t> status = row_cells(1);
        CURSR before = _CURSOR;
        MenuOutcome o = bar(k.items, 15, k.start, k.keys);
        ASSERT_EQ(o.code, -1);
        EXPECT_EQ(o.result, k.result);
        EXPECT_EQ(row_cells(1), status);  // the status line is back
        EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
        EXPECT_EQ(vcon::text(25, 41, 39), std::string(39, ' '));
        EXPECT_EQ(_CURSOR.X, before.X);
        EXPECT_EQ(_CURSOR.Y, before.Y);
    }
}

TEST(MenuBar, TypeAheadAndMovesLeaveHighlightAndCode) {
    struct Case {
        const char* items;
        int start;
        const char* keys;
        int lit;
        std::string code;
    } cases[] = {
        {MAIN, 3, "f", 1, "F"},
        {MAIN, 3, "fx", 2, "FX"},  // sorts after "FI", before "GR"
        {MAIN, 3, "fx<BS>", 1, "F"},
        {MAIN, 3, "fx<CBS>", 2, ""},
        {MAIN, 3, "G", 2, "G"},
        {MAIN, 3, "z", 3, "Z"},                 // after the last item: stays
        {MAIN, 1, "a", 1, "A"},                 // before item 1: stays
        {MAIN, 3, "abcdefghi", 1, "ABCDEFGI"},  // the ninth replaces the eighth
        // Items out of order: the walk stops where the comparison turns.
        {"Zeta&Alpha&Mid&", 3, "a", 2, "A"},
        {"Zeta&Alpha&Mid&", 2, "z", 3, "Z"},
        {"Zeta&Alpha&Mid&", 3, "z", 3, "Z"},
        // Stopped on an unselectable item after the old one: forwards first.
        {"Apple&Banana|Cherry&", 1, "b", 3, "B"},
        {MAIN, 3, "<U>", 1, ""},
        {MAIN, 1, "<D>", 3, ""},
        {MAIN, 3, "<L>", 2, ""},
        {MAIN, 1, "<R><R><R>", 3, ""},
        {MAIN, 3, "r<R>", 3, ""},  // Right on the last item clears the code
        {MAIN, 1, "<TAB>", 2, ""},
        {MAIN, 2, "<ST>", 1, ""},
        {OCQ, 1, "<R>", 3, ""},
        {OCQ, 3, "<L>", 1, ""},
        {OCQ, 2, "", 3, ""},                 // start on an unselectable item
        {"Open&Close|Quit|", 3, "", 1, ""},  // nothing after it: back
        {OCQ, 9, "", 1, ""},
        {OCQ, -4, "", 1, ""},
        {"A|B&C&", 3, "<U>", 2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.items) + " keys " + k.keys);
        start_menus();
        MenuOutcome o = bar(k.items, 15, k.start, k.keys);
        ASSERT_EQ(o.code, CON_EXIT_EOF);
        EXPECT_EQ(lit(15), k.lit);
        std::string shown = k.code + std::string(15 - k.code.size(), ' ');
        EXPECT_EQ(vcon::text(25, 25, 15), shown);
        int r, c;
        vcon::cursor(&r, &c);
        EXPECT_EQ(c, 24 + (int)k.code.size());
        EXPECT_EQ(vcon::text(25, 41, 39), k.code.empty() ? KEYS_HINT : RUB_HINT);
    }
}

TEST(MenuBar, UnselectableItemIsDrawnLow) {
    start_menus();
    ASSERT_EQ(bar(OCQ, 15, 1, "").code, CON_EXIT_EOF);
    EXPECT_EQ(vcon::text(1, 17, 5), "Close");
    EXPECT_EQ(vcon::attr(1, 17), 0x56);
    EXPECT_EQ(vcon::attr(1, 33), 0x5E);
}

TEST(MenuBar, OnlyUnselectableItemsReturnZeroAndDrawNothing) {
    start_menus();
    std::vector<uint8_t> before = screen();
    MenuOutcome o = bar("Open|Close|", 15, 1, "\r");
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(vcon::state().keys.size(), 1u);
}

TEST(MenuBar, FiveWideItemsShowFour) {
    start_menus();
    std::string items;
    for (char c = 'A'; c <= 'E'; ++c) items += std::string(15, c) + "&";
    MenuOutcome o = bar(items.c_str(), 15, 1, "<D>");
    ASSERT_EQ(o.code, CON_EXIT_EOF);
    EXPECT_EQ(vcon::text(1, 49, 15), std::string(15, 'D'));
    EXPECT_EQ(vcon::text(1, 65, 16), std::string(16, ' '));
    EXPECT_EQ(lit(15), 4);
}

TEST(MenuBar, LongTextsAreCutToTheWidth) {
    start_menus();
    ASSERT_EQ(bar("Financials&Growth&", 4, 1, "").code, CON_EXIT_EOF);
    EXPECT_EQ(vcon::text(1, 1, 10), "Fina Grow ");
    // The code length limit follows the width.
    EXPECT_EQ(vcon::text(25, 1, 39), std::string(11, ' ') + "Menu selection:  " + std::string(11, ' '));
}

TEST(MenuBar, ParameterErrorPausesAndReturnsMinusTwo) {
    struct Case {
        const char* items;
        int width;
        int top;
    } cases[] = {{MAIN, 28, 1}, {MAIN, 0, 1}, {nullptr, 15, 1}, {MAIN, 15, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        start_menus();
        ERR_BEEP = 0;
        TOP_LINE = (uint8_t)k.top;
        std::vector<uint8_t> top = row_cells(1);
        uint32_t t0 = vcon::state().now;
        MenuOutcome o = bar(k.items, k.width, 1, "");
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.result, -2);
        EXPECT_EQ(vcon::state().now - t0, 35u);
        EXPECT_TRUE(shows_error(" Parameter error on top_menu", 330));
        EXPECT_EQ(row_cells(1), top);
    }
}

TEST(MenuBar, InvalidKeyShowsError) {
    start_menus();
    ASSERT_EQ(bar(MAIN, 15, 3, "<F2>").code, CON_EXIT_EOF);
    EXPECT_TRUE(shows_error(" Invalid function key", 332));
    EXPECT_EQ(lit(15), 3);
}

TEST(MenuBar, HelpShowsStatusLineAndWindow) {
    start_menus();
    std::vector<uint8_t> status = row_cells(1);
    ASSERT_EQ(bar(MAIN, 15, 3, "<F1>").code, CON_EXIT_EOF);
    EXPECT_EQ(row_cells(1), status);
    EXPECT_NE(vcon::row(17).find("Menu help window"), std::string::npos);
    EXPECT_EQ(vcon::text(18, 21, 37), "Select item with Cursor and TAB keys,");
    EXPECT_EQ(vcon::text(19, 21, 38), "    or enter first characters of name.");
    EXPECT_EQ(vcon::text(20, 21, 39), "Press ENTER key when selection is made.");
    EXPECT_EQ(vcon::text(21, 21, 38), "Press F10 (QUIT) key to quit the menu.");
    EXPECT_EQ(vcon::text(22, 21, 37), "Press ALT-X keys to quit the program.");
    EXPECT_EQ(vcon::text(23, 24, 31), "<< Press ESC key to continue >>");
    EXPECT_EQ(vcon::ch(24, 19), 200);  // the frame's bottom-left corner
}

TEST(MenuBar, HelpClosedWithEscRestoresTheBar) {
    start_menus();
    ASSERT_EQ(bar(MAIN, 15, 3, "").code, CON_EXIT_EOF);
    std::vector<uint8_t> plain = screen();

    start_menus();
    // Keys other than Esc are ignored while help is shown.
    ASSERT_EQ(bar(MAIN, 15, 3, "<F1>x\r<F10><ESC>").code, CON_EXIT_EOF);
    EXPECT_EQ(screen(), plain);

    start_menus();
    std::vector<uint8_t> status = row_cells(1);
    MenuOutcome o = bar(MAIN, 15, 3, "<F1><ESC>f\r");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(row_cells(1), status);
}

TEST(MenuBar, HelpWindowThatCannotOpenIsReported) {
    start_menus();
    for (int i = 0; i < 9; ++i) ASSERT_GE(mk_wndw(2 + i, 2, 4 + i, 10, ""), 1);
    MenuOutcome o = bar(MAIN, 15, 3, "<F1>");
    ASSERT_EQ(o.code, CON_EXIT_EOF);
    EXPECT_TRUE(shows_error(" Could not open help window", 261));
    EXPECT_EQ(lit(15), 3);
}

TEST(MenuBar, AltXAnsweredNoGoesOn) {
    start_menus();
    MenuOutcome o = bar(MAIN, 15, 3, "<AX>n\r");
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.result, 3);
}

TEST(MenuBar, BarBelowTheStatusLineStays) {
    struct Case {
        const char* keys;
        int result;
        int lit;
    } cases[] = {{"<L>\r", 2, 2}, {"<F10>", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        start_menus();
        TOP_LINE = 2;
        std::vector<uint8_t> status = row_cells(1);
        MenuOutcome o = bar(MAIN, 15, 3, k.keys);
        EXPECT_EQ(o.result, k.result);
        EXPECT_EQ(lit(15, 2), k.lit);
        EXPECT_EQ(row_cells(1), status);
        if (k.result == 0) {
            EXPECT_EQ(vcon::row(2), std::string(80, ' '));
        } else {
            EXPECT_EQ(vcon::text(2, 17, 6), "Growth");
        }
    }
}
