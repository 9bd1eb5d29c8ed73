// The error area of the message line: a numbered error with its beep, or
// blanks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/internal.h"

void disp_err(const char* msg, long number) {
    int half = SCRN_WID / 2;
    if (number == 1 && msg[0] == 0) {
        number = 0;
        _D_ERROR = 1;
    }
    char text[300];
    if (number != 0) {
        set_clr(ER_CODE, high);
        msg_text(text, sizeof text, msg, number, std::max(0, half - 1));
        scrn_map(text, SCRN_LEN, half + 1);
        if (ERR_BEEP != 0) {
            warble(1024 + 4 * (int)(number & 0xFF));
            idleloop(ERR_BEEP);
            warble(0);
        }
        _D_ERROR = 1;
        set_clr(PREV_CODE, low);
        return;
    }
    if (!_D_ERROR) return;
    set_clr(ER_CODE, low);
    std::snprintf(text, sizeof text, "%*s", std::max(0, half - 1), "");
    scrn_map(text, SCRN_LEN, half + 1);
    _D_ERROR = 0;
    set_clr(PREV_CODE, low);
}
