// Clears the current window; at level 0, the whole screen.
#include <cstring>

#include "kit/kit.h"

void clr_wndw() {
    if (W_NUM != 0) {
        box_scrn();
        return;
    }
    // clr_scrn rewrites level 0's title, so hand it a copy.
    char title[64] = "";
    if (WINDOW[0].FUNCTION) {
        std::strncpy(title, WINDOW[0].FUNCTION, sizeof title - 1);
    }
    clr_scrn(title);
}
