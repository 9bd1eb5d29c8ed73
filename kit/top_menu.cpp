// The menu bar across one screen row.
#include <cstdio>
#include <cstring>

#include "kit/internal.h"
#include "platform/console.h"

// Room for the narrowest items on the widest row the settings allow.
constexpr int MAX_ITEMS = 128;
constexpr int MAX_TEXT = 28;

// Copies screen row r to or from buf, within the screen memory.
static void copy_row(uint8_t* buf, int r, bool to_screen) {
    long at = (long)(r - 1) * SCRN_WID * 2;
    long n = (long)SCRN_WID * 2;
    if (r < 1 || CLR_PTR + at + n > (long)sizeof con_screen) return;
    if (to_screen) std::memcpy(scrn_mem() + at, buf, n);
    else std::memcpy(buf, scrn_mem() + at, n);
}

static void paint_bar() {
    char blanks[256];
    std::memset(blanks, ' ', SCRN_WID);
    blanks[SCRN_WID] = '\0';
    set_clr(TOP_CODE, blank);
    scrn_map(blanks, TOP_LINE, 1);
    set_clr(PREV_CODE, low);
}

static void draw(const char* text, int col, int attrib) {
    set_clr(TOP_CODE, attrib);
    scrn_map(text, TOP_LINE, col);
    set_clr(PREV_CODE, low);
}

namespace {

struct Bar {
    int col[MAX_ITEMS + 1];
    uint8_t top[512];  // screen row 1 as the call found it
};

void draw_item(const MenuKeys& m, int k, int attrib) {
    draw(m.texts + (k - 1) * m.stride, ((const Bar*)m.owner)->col[k], attrib);
}

// Opening and closing the help window redraws row 1, so the status line
// goes back there while help is shown.
void help(MenuKeys& m) {
    Bar& b = *(Bar*)m.owner;
    uint8_t bar[512];
    int r = TOP_LINE == 1 ? 1 : 2;
    copy_row(bar, r, false);
    if (TOP_LINE == 1) copy_row(b.top, 1, true);
    helpmenu(m.cur);
    if (TOP_LINE == 1) copy_row(b.top, 1, false);
    copy_row(bar, r, true);
}

void quit(MenuKeys&) {
    if (TOP_LINE != 1) paint_bar();
}

}  // namespace

int top_menu(const char* items, int width, int start) {
    CURSR saved = _CURSOR;
    if (width < 1 || width > 27 || items == nullptr || TOP_LINE == 0) {
        disp_err(" Parameter error on top_menu", 330);
        idleloop(35);
        return -2;
    }
    int capacity = (SCRN_WID + 1) / (width + 1);
    char texts[MAX_ITEMS][MAX_TEXT] = {};
    bool sel[MAX_ITEMS + 1] = {};
    int count = menu_items(items, width, capacity - 1, texts[0], MAX_TEXT, sel);
    if (!menu_any(sel, count)) return 0;

    Bar b;
    for (int k = 1; k <= count; ++k) b.col[k] = 1 + (k - 1) * (width + 1);
    if (TOP_LINE == 1) copy_row(b.top, 1, false);
    paint_bar();
    MenuKeys m{};
    m.texts = texts[0], m.stride = MAX_TEXT, m.sel = sel, m.count = count, m.width = width;
    m.rows = MAX_ITEMS;  // Down and Up go to the last and the first item
    m.hilite = alt_reverse;
    m.by_walk = true;
    m.bad_key = 332;
    m.draw = draw_item, m.help = help, m.quit = quit, m.may_quit = TOP_QUIT;
    m.owner = &b;
    for (int k = 1; k <= count; ++k) draw_item(m, k, sel[k] ? high : low);
    int cur = start < 1 || start > count ? 1 : start;
    m.cur = menu_nearest(sel, count, cur, true);
    int chosen = menu_run(m);

    if (TOP_LINE == 1) copy_row(b.top, 1, true);
    set_crsr(saved.X, saved.Y);
    return chosen;
}
