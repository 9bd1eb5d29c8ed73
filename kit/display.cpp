// Text in the current window, continuing at the same column of the next
// window row when it reaches the right border.
#include <algorithm>
#include <cstring>

#include "kit/kit.h"

void display(const char* str, int row, int col, int attrib) {
    const WINDW& w = WINDOW[W_NUM];
    size_t len = std::strlen(str);
    if (w.CODE != OLD_CODE || attrib != OLD_BRIG) set_clr(w.CODE, attrib);
    if (row != 0 || col != 0) set_crsr(row, col);
    row = _CURSOR.X;
    col = _CURSOR.Y;
    int room = w.W - col;
    if (room <= 0) return;

    char piece[256];
    size_t at = 0;
    for (;;) {
        size_t n = std::min(len - at, (size_t)room);
        std::memcpy(piece, str + at, n);
        piece[n] = 0;
        scrn_map(piece, w.X + row, w.Y + col);
        at += n;
        if (at >= len) {
            set_crsr(row, col + (int)n);
            return;
        }
        set_crsr(row + 1, col);
        row = _CURSOR.X;
    }
}
