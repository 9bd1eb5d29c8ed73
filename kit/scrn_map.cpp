// A string straight into screen cells in CLR_CODE, in linear screen order,
// wrapping past the last cell to the top-left corner.
#include <algorithm>
#include <cstring>

#include "kit/internal.h"

namespace {

void put(const char* s, size_t n, long long row, long long col) {
    for (size_t i = 0; i < n; ++i) {
        long long cell = (row - 1) * SCRN_WID + (col - 1) + (long long)i;
        uint8_t* p = scrn_cell((int)(cell / SCRN_WID) + 1, (int)(cell % SCRN_WID) + 1);
        if (!p) return;
        p[0] = (uint8_t)s[i];
        p[1] = CLR_CODE;
    }
}

}  // namespace

void scrn_map(const char* str, int row, int col) {
    if (SCRN_WID == 0 || SCRN_LEN == 0) return;
    size_t len = std::strlen(str);
    long long r = row, c = col;
    r += wrap(c, SCRN_WID);
    wrap(r, SCRN_LEN);
    size_t cells = (size_t)SCRN_LEN * SCRN_WID;
    size_t room = cells - (size_t)((r - 1) * SCRN_WID + c - 1);
    if (len <= room) {
        put(str, len, r, c);
        return;
    }
    // What does not fit continues at the top-left corner and is written
    // first, a screenful at a time; the last piece written wins, as if each
    // tail had been mapped before its head.
    size_t tails = (len - room + cells - 1) / cells;
    for (size_t k = tails; k > 0; --k) {
        size_t from = room + (k - 1) * cells;
        put(str + from, std::min(cells, len - from), 1, 1);
    }
    put(str, room, r, c);
}
