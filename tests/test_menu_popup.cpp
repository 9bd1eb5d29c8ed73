// The pop-up menu inside a window, driven by queued keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

const char* GROWTH = "Display&Entry&";
const char* EIGHT = "A1&B2&C3&D4&E5&F6&G7&H8&";
const char* E_OFF = "A1&B2&C3&D4&E5|F6&G7&H8&";

MenuOutcome pop(const char* items, int width, int start, int cols, const std::string& keys) {
    press(keys);
    int result = -99;
    int code = vcon::run([&] { result = menu(items, width, start, cols); });
    return {code, result};
}

// Screen cell of item k in a menu whose origin is window (1, 1).
struct Cell {
    int row, col;
};
Cell at(int k, int width, int cols) {
    const WINDW& w = WINDOW[W_NUM];
    return {w.X + 1 + (k - 1) / cols, w.Y + 1 + ((k - 1) % cols) * (width + 1)};
}

// The highlighted item among the first n (0 when none is).
int lit(int n, int width, int cols) {
    for (int k = 1; k <= n; ++k) {
        Cell c = at(k, width, cols);
        if (vcon::attr(c.row, c.col) == 0x43) return k;
    }
    return 0;
}

}  // namespace

TEST(PopupMenu, GrowthMenuLayout) {
    struct Case {
        int mode;
        uint8_t normal, lit;
    } cases[] = {{3, 0x1F, 0x43}, {7, 0x0F, 0x70}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        fresh();
        vcon::state().mode = k.mode;
        TOP_LINE = 1;
        clr_scrn("");
        ASSERT_EQ(mk_wndw(2, 20, 6, 32, "GROWTH"), 1);
        ASSERT_EQ(pop(GROWTH, 10, 2, 1, "").code, CON_EXIT_EOF);
        EXPECT_EQ(vcon::text(3, 21, 7), "Display");
        EXPECT_EQ(vcon::attr(3, 21), k.normal);
        EXPECT_EQ(vcon::text(4, 21, 5), "Entry");
        EXPECT_EQ(vcon::attr(4, 21), k.lit);
        EXPECT_EQ(vcon::text(25, 41, 39), " Press F1 for HELP,  F10 to EXIT menu  ");
        EXPECT_TRUE(asks_selection());
    }
}

TEST(PopupMenu, GrowthMenuResults) {
    struct Case {
        const char* keys;
        int result;
    } cases[] = {
        // clang-format off
        {"\r", 2},       {"<U>\r", 1},    {"<F10>", 0},    {"e\r", 2},
        {"d\r", 1},      {"<D>\r", 2},    {"<U><D>\r", 2}, {"<L>\r", 1},
        {"d<BS>\r", 1},  {"<F1><ESC>\r", 2},
        // clang-format on
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        start_menus();
        ASSERT_EQ(mk_wndw(2, 20, 6, 32, "GROWTH"), 1);
        MenuOutcome o = pop(GROWTH, 10, 2, 1, k.keys);
        ASSERT_EQ(o.code, -1);
        EXPECT_EQ(o.result, k.result);
        // The menu stays drawn; the message line and cursor are as before.
        EXPECT_EQ(vcon::text(3, 21, 7), "Display");
        EXPECT_EQ(vcon::text(25, 1, 5), "Alt+X");
        EXPECT_EQ(vcon::text(25, 41, 39), std::string(39, ' '));
        EXPECT_EQ(_CURSOR.X, 1);
        EXPECT_EQ(_CURSOR.Y, 1);
    }
}

TEST(PopupMenu, MovesAndTypeAhead) {
    struct Case {
        const char* items;
        int cols, start;
        const char* keys;
        int lit;
    } cases[] = {
        {EIGHT, 3, 2, "<D>", 5},
        {EIGHT, 3, 5, "<D>", 8},
        {EIGHT, 3, 7, "<D>", 8},  // past the last item: the last one
        {EIGHT, 3, 8, "<D>", 8},
        {EIGHT, 3, 5, "<U>", 2},
        {EIGHT, 3, 2, "<U>", 1},  // before item 1: the first one
        {EIGHT, 3, 4, "<R><R>", 6},
        {EIGHT, 3, 4, "<L>", 3},
        {E_OFF, 3, 2, "<D>", 8},  // over the unselectable one, same column
        {E_OFF, 3, 8, "<U>", 2},
        {E_OFF, 3, 4, "<R>", 6},
        {E_OFF, 3, 6, "<L>", 4},
        {EIGHT, 1, 3, "<D>", 4},  // one column: as Right and Left
        {EIGHT, 1, 3, "<U>", 2},
        {EIGHT, 3, 1, "f", 6},
        {EIGHT, 3, 8, "c", 3},
        // Stopped on an unselectable item the code does not sort after:
        // backwards first.
        {"Apple&Banana|Cherry&", 1, 1, "b", 1},
        {"Apple&Banana|Cherry&", 1, 1, "bz", 3},
        {"Zeta&Alpha&Mid&", 1, 2, "z", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.items) + " keys " + k.keys);
        start_menus();
        ASSERT_EQ(mk_wndw(2, 2, 24, 79, "T"), 1);
        ASSERT_EQ(pop(k.items, 5, k.start, k.cols, k.keys).code, CON_EXIT_EOF);
        EXPECT_EQ(lit(8, 5, k.cols), k.lit);
    }
}

TEST(PopupMenu, ColumnsFillRowsLeftToRight) {
    start_menus();
    ASSERT_EQ(mk_wndw(2, 2, 24, 79, "T"), 1);
    ASSERT_EQ(pop(E_OFF, 5, 1, 3, "").code, CON_EXIT_EOF);
    EXPECT_EQ(vcon::text(3, 3, 14), "A1    B2    C3");
    EXPECT_EQ(vcon::text(4, 3, 14), "D4    E5    F6");
    EXPECT_EQ(vcon::text(5, 3, 8), "G7    H8");
    EXPECT_EQ(vcon::attr(4, 9), 0x17);  // unselectable: low
    EXPECT_EQ(vcon::attr(4, 3), 0x1F);
}

TEST(PopupMenu, FirstHighlight) {
    struct Case {
        const char* items;
        int start, lit;
    } cases[] = {
        // clang-format off
        {"A&B&", 5, 1}, {"A&B&", 0, 1}, {"A&B&", -3, 1}, {"A|B&C&", 1, 2},
        {"A&B|C&", 2, 1},  // counted from item 1, not from start
        // clang-format on
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.items) + " start " + std::to_string(k.start));
        start_menus();
        ASSERT_EQ(mk_wndw(2, 2, 24, 79, "T"), 1);
        ASSERT_EQ(pop(k.items, 5, k.start, 1, "").code, CON_EXIT_EOF);
        EXPECT_EQ(lit(3, 5, 1), k.lit);
    }
}

TEST(PopupMenu, OnlyUnselectableItemsReturnZeroAndDrawNothing) {
    start_menus();
    ASSERT_EQ(mk_wndw(2, 20, 6, 32, "GROWTH"), 1);
    std::vector<uint8_t> before(con_screen, con_screen + sizeof con_screen);
    MenuOutcome o = pop("Display|Entry|", 10, 1, 1, "\r");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(std::vector<uint8_t>(con_screen, con_screen + sizeof con_screen), before);
}

TEST(PopupMenu, ItemsBeyondTheCapacityAreIgnored) {
    struct Case {
        int origin_row;
        const char* keys;
        int result;
    } cases[] = {{1, "<D><D><D>\r", 2}, {2, "<D>\r", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.origin_row);
        start_menus();
        ASSERT_EQ(mk_wndw(2, 20, 5, 32, "SMALL"), 1);  // two rows inside
        set_crsr(k.origin_row, 1);
        MenuOutcome o = pop("A&B&C&D&", 10, 1, 1, k.keys);
        EXPECT_EQ(o.result, k.result);
        EXPECT_EQ(vcon::ch(5, 21), 205);  // the bottom border, no item on it
    }
}

TEST(PopupMenu, ParameterErrors) {
    struct Case {
        const char* items;
        int width, cols, result;
    } cases[] = {
        // clang-format off
        {GROWTH, 12, 1, -2},  {GROWTH, 11, 1, 0},  // the row has 11 cells
        {GROWTH, 0, 1, -2},   {nullptr, 10, 1, -2},
        {GROWTH, 5, 3, -2},   {GROWTH, 5, 2, 0},   {GROWTH, 5, 0, 0},
        // clang-format on
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.cols));
        start_menus();
        ERR_BEEP = 0;
        ASSERT_EQ(mk_wndw(2, 20, 6, 32, "GROWTH"), 1);
        uint32_t t0 = vcon::state().now;
        MenuOutcome o = pop(k.items, k.width, 1, k.cols, k.result ? "" : "<F10>");
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.result, k.result);
        bool shown = shows_error(" Parameter error on menu", 335);
        EXPECT_EQ(shown, k.result == -2);
        if (k.result == -2) {
            EXPECT_EQ(vcon::state().now - t0, 36u);
        }
    }
}

TEST(PopupMenu, InvalidKeyShowsError) {
    start_menus();
    ASSERT_EQ(mk_wndw(2, 20, 6, 32, "GROWTH"), 1);
    ASSERT_EQ(pop(GROWTH, 10, 2, 1, "<F2>").code, CON_EXIT_EOF);
    EXPECT_TRUE(shows_error(" Invalid function key", 337));
}

TEST(PopupMenu, ItemsNeedingTheHeapBlock) {
    // 3 columns over 21 rows of width 10: 11 x 63 + 2 bytes.
    std::string items;
    for (int i = 1; i <= 30; ++i) items += "Item" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "&";
    struct Case {
        const char* keys;
        int result;
    } cases[] = {{"\r", 2}, {"<D><D><D>\r", 11}, {"item3\r", 30}, {"<U><R>", -99}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        start_menus();
        ASSERT_EQ(mk_wndw(2, 2, 24, 79, "T"), 1);
        MenuOutcome o = pop(items.c_str(), 10, 2, 3, k.keys);
        EXPECT_EQ(o.result, k.result);
        EXPECT_EQ(vcon::text(12, 25, 6), "Item30");
    }
}
