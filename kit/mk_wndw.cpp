// Opens a framed window as the new current level, saving the screen cells
// it covers in the next slot of the window save pool.
#include <cstring>

#include "kit/internal.h"

// The part of a window's cells that is saved and restored: borders on the
// status line, column 0, the message line and column SCRN_WID + 1 are
// hidden and left out. Shared with rm_wndw.
void wndw_region(const WINDW& w, int* top, int* left, int* h, int* wd) {
    *top = w.X, *left = w.Y, *h = w.H, *wd = w.W;
    if (*top == TOP_LINE) ++*top, --*h;
    if (*left == 0) ++*left, --*wd;
    if (*top + *h == SCRN_LEN) --*h;
    if (*left + *wd == SCRN_WID + 1) --*wd;
}

// Copies the region's rows between the screen and a save area.
void wndw_copy(const WINDW& w, uint8_t* save, bool to_screen) {
    int top, left, h, wd;
    wndw_region(w, &top, &left, &h, &wd);
    size_t bytes = 2 * (size_t)(wd + 1);
    for (int i = 0; i <= h; ++i) {
        uint8_t* first = scrn_cell(top + i, left);
        if (!first || !scrn_cell(top + i, left + wd)) continue;
        uint8_t* area = save + 2 * (size_t)i * (wd + 1);
        if (to_screen) std::memcpy(first, area, bytes);
        else std::memcpy(area, first, bytes);
    }
}

int mk_wndw(int top, int left, int bottom, int right, const char* title) {
    int h = bottom - top, w = right - left;
    long size = wndw_cells(h, w);

    if (W_NUM == _WINDW - 1) return -1;
    // A level number at or past the end of the table has no record to use.
    if (W_NUM >= _WINDW) {
        disp_err("Erroneous window number", 320);
        idleloop(36);
        return -3;
    }
    if (top < TOP_LINE || left < 0 || top + 2 > bottom || left + 2 > right || bottom > SCRN_LEN ||
        right > SCRN_WID + 1) {
        disp_err("Invalid Window co-ordinates", 321);
        idleloop(36);
        return -4;
    }
    if (wndw_slot(h, w) > MAX_WIND) {
        disp_err("Insufficient Heap for window", 322);
        idleloop(36);
        return -2;
    }

    const WINDW& cur = WINDOW[W_NUM];
    long offset = W_NUM == 0 ? 0 : wndw_slot(cur.H, cur.W);
    uint8_t* base = cur.SCREEN;
    W_NUM += 1;
    WINDW& nw = WINDOW[W_NUM];
    nw.SCREEN = base + offset;
    nw.FUNCTION = (char*)nw.SCREEN + size + 1;
    nw.SCREEN[size] = 0;

    top_spot(1);
    MAX_WIND -= (int32_t)wndw_slot(h, w);
    set_clr(nw.CODE, low);

    nw.X = (uint8_t)top;
    nw.Y = (uint8_t)left;
    nw.H = (uint8_t)h;
    nw.W = (uint8_t)w;
    size_t n = title ? strnlen(title, w - 1) : 0;
    if (n) std::memcpy(nw.FUNCTION, title, n);
    nw.FUNCTION[n] = 0;
    nw.FUNCTION[w - 1] = 0;

    wndw_copy(nw, nw.SCREEN, false);

    box_scrn();
    disp_msg("", 0);
    return W_NUM;
}
