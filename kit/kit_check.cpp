// The kit's own check of its window stack and save pool, for tests that
// drive it hard.
#include <cstdio>

#include "kit/internal.h"

const char* kit_check() {
    static char why[96];
    if (!CLR_INIT) return nullptr;
    if (W_NUM >= _WINDW) {
        std::snprintf(why, sizeof why, "W_NUM %d beyond the table", W_NUM);
        return why;
    }
    if (!WINDOW || !WINDOW[0].SCREEN) return "no window table or pool";
    long used = 0;
    uint8_t* next = WINDOW[0].SCREEN;
    for (int n = 1; n <= W_NUM; ++n) {
        const WINDW& w = WINDOW[n];
        const char* wrong = nullptr;
        if (w.H < 2 || w.W < 2) wrong = "open but smaller than its frame";
        else if (w.SCREEN != next) wrong = "save area not right after the one below";
        else if (w.FUNCTION != (char*)w.SCREEN + wndw_cells(w.H, w.W) + 1) wrong = "title not after its save area";
        if (wrong) {
            std::snprintf(why, sizeof why, "level %d: %s", n, wrong);
            return why;
        }
        used += wndw_slot(w.H, w.W);
        next += wndw_slot(w.H, w.W);
    }
    for (int n = W_NUM + 1; n < _WINDW; ++n) {
        if (WINDOW[n].H != 0) {
            std::snprintf(why, sizeof why, "level %d above W_NUM not free", n);
            return why;
        }
    }
    if (used + MAX_WIND != _WPOOL) {
        std::snprintf(why, sizeof why, "pool: %ld in use + MAX_WIND %ld != %ld", used, (long)MAX_WIND, (long)_WPOOL);
        return why;
    }
    if (next > WINDOW[0].SCREEN + _WPOOL) return "slots run past the pool";
    return nullptr;
}
