// The message area of the message line: a message, or the key legend.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/internal.h"

void msg_text(char* out, size_t size, const char* msg, long number, int room) {
    if (number == 1) {
        std::snprintf(out, size, "%*.*s", room, room, msg);
        return;
    }
    int digits = std::snprintf(nullptr, 0, "%5ld", number);
    int width = std::max(0, room - 2 - digits);
    std::snprintf(out, size, "%*.*s #%5ld", width, width, msg, number);
    if (std::strlen(out) > (size_t)room) out[room] = 0;
}

namespace {

const char LEGEND[] = "Alt+X    F10                F1    2    ";

}  // namespace

void disp_msg(const char* msg, long number) {
    int half = SCRN_WID / 2;
    if (number == 1 && msg[0] == 0) {
        number = 0;
        _D_MSG = 1;
    }
    char text[300];
    if (number != 0) {
        set_clr(ER_CODE, low);
        msg_text(text, sizeof text, msg, number, std::max(0, half - 1));
        scrn_map(text, SCRN_LEN, 1);
        _D_MSG = 1;
        set_clr(PREV_CODE, low);
        return;
    }
    if (!_D_MSG) return;
    set_clr(ER_CODE, low);
    std::snprintf(text, sizeof text, "%-*.*s", std::max(0, half - 1), std::max(0, half - 1), LEGEND);
    scrn_map(text, SCRN_LEN, 1);
    set_clr(ER_CODE, alt_high);
    scrn_map("Quit", SCRN_LEN, 6);
    scrn_map("Exit", SCRN_LEN, 13);
    scrn_map("Help", SCRN_LEN, 31);
    scrn_map("Undo", SCRN_LEN, 36);
    _D_MSG = 0;
    set_clr(PREV_CODE, low);
}
