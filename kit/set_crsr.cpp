// Cursor placement inside the current window, wrapping columns into rows
// and rows within the window.
#include "kit/kit.h"
#include "platform/console.h"

namespace {

// v into 1..n, returning how many whole periods were taken off (floored),
// so that huge or negative positions cost no loop.
long long wrap(long long& v, long long n) {
    long long z = v - 1, k = z / n;
    if (z % n < 0) --k;
    v = z - k * n + 1;
    return k;
}

}  // namespace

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
