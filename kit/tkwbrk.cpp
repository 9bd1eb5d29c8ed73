// Ctrl-Break and critical device errors: neither ends the program.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/internal.h"
#include "platform/console.h"

int tkwbrk() {
    int row, col;
    con_get_cursor(&row, &col);
    if (row >= SCRN_LEN - 1) {
        // The whole screen one row down, a blank top row in attribute 0.
        for (int r = SCRN_LEN; r >= 1; --r)
            for (int c = 1; c <= SCRN_WID; ++c) {
                uint8_t* to = scrn_cell(r, c);
                if (!to) continue;
                const uint8_t* from = r > 1 ? scrn_cell(r - 1, c) : nullptr;
                to[0] = from ? from[0] : ' ';
                to[1] = from ? from[1] : 0x00;
            }
        top_spot(0);
    } else {
        disp_msg("break received and ignored", 9);
        set_crsr(_CURSOR.X, _CURSOR.Y);
    }
    return 1;
}

int tkwerror(uint16_t errcode, uint16_t devword) {
    if (!(devword & 0x8000)) {
        errno = (errcode % 256) + 19;
        return 3;
    }
    char text[40];
    std::snprintf(text, sizeof text, "Ignored DOS error is %X", (unsigned)devword);
    disp_err(text, 432);
    idleloop(36);
    return 0;
}
