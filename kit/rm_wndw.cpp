// Closes the current window, restoring the screen cells under it and
// giving its slot back to the save pool.
#include "kit/internal.h"

int rm_wndw() {
    if (W_NUM == 0) return -1;
    WINDW& w = WINDOW[W_NUM];
    wndw_copy(w, w.SCREEN, true);
    MAX_WIND += (int32_t)wndw_slot(w.H, w.W);
    w.X = w.Y = w.H = w.W = 0;
    int closed = W_NUM;
    W_NUM -= 1;

    set_clr(WINDOW[W_NUM].CODE, low);
    top_spot(1);
    set_crsr(1, 1);
    disp_msg("", 0);
    return closed;
}
