// The error area of the message line: a numbered error with its beep, or
// blanks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

// As in the message area: room cells, a number shown whole.
void error_text(char* out, size_t size, const char* msg, long number, int room) {
    if (number == 1) {
        std::snprintf(out, size, "%*.*s", room, room, msg);
        return;
    }
    int digits = std::snprintf(nullptr, 0, "%5ld", number);
    int width = std::max(0, room - 2 - digits);
    std::snprintf(out, size, "%*.*s #%5ld", width, width, msg, number);
    if (std::strlen(out) > (size_t)room) out[room] = 0;
}

}  // namespace

void disp_err(const char* msg, long number) {
    int half = SCRN_WID / 2;
    if (number == 1 && msg[0] == 0) {
        number = 0;
        _D_ERROR = 1;
    }
    char text[300];
    if (number != 0) {
        set_clr(99, high);
        error_text(text, sizeof text, msg, number, std::max(0, half - 1));
        scrn_map(text, SCRN_LEN, half + 1);
        if (ERR_BEEP != 0) {
            warble(1024 + 4 * (int)(number & 0xFF));
            idleloop(ERR_BEEP);
            warble(0);
        }
        _D_ERROR = 1;
        set_clr(98, low);
        return;
    }
    if (!_D_ERROR) return;
    set_clr(99, low);
    std::snprintf(text, sizeof text, "%*s", std::max(0, half - 1), "");
    scrn_map(text, SCRN_LEN, half + 1);
    _D_ERROR = 0;
    set_clr(98, low);
}
