// Closes the current window, restoring the screen cells under it and
// giving its slot back to the save pool.
#include "kit/kit.h"

void wndw_copy(const WINDW& w, uint8_t* save, bool to_screen);

int rm_wndw() {
    if (W_NUM == 0) return -1;
    WINDW& w = WINDOW[W_NUM];
    wndw_copy(w, w.SCREEN, true);
    MAX_WIND += (2 * w.H + 3) * (w.W + 1) + 1;
    w.X = w.Y = w.H = w.W = 0;
    int closed = W_NUM;
    W_NUM -= 1;

    set_clr(WINDOW[W_NUM].CODE, low);
    top_spot(1);
    set_crsr(1, 1);
    disp_msg("", 0);
    return closed;
}
