// Cursor placement inside the current window, wrapping columns into rows
// and rows within the window.
#include "kit/internal.h"
#include "platform/console.h"

void set_crsr(int row, int col) {
    const WINDW& w = WINDOW[W_NUM];
    // A window of width or height 1 or less has no interior; treat it as one cell.
    long long cols = w.W > 1 ? w.W - 1 : 1, rows = w.H > 1 ? w.H - 1 : 1;
    long long r = row, c = col;
    r += wrap(c, cols);
    wrap(r, rows);
    con_cursor((int)(w.X + r - 1), (int)(w.Y + c - 1));
    _CURSOR.X = (uint8_t)r;
    _CURSOR.Y = (uint8_t)c;
}
