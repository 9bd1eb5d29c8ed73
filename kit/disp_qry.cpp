// A yes/no question on the message line; the line is put back afterwards.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/internal.h"
#include "platform/console.h"

uint8_t disp_qry(const char* question) {
    int half = SCRN_WID / 2;
    CURSR kept_cursor = _CURSOR;
    uint8_t kept_key = INCHAR;
    uint8_t line[2 * 256];
    int cells = 0;
    for (int c = 1; c <= SCRN_WID; ++c, ++cells) {
        const uint8_t* p = scrn_cell(SCRN_LEN, c);
        if (!p) break;
        std::memcpy(line + 2 * cells, p, 2);
    }

    set_clr(ER_CODE, high);
    char text[300];
    int width = std::max(0, half - 6);
    std::snprintf(text, sizeof text, "%*.*s? %c,%c", width, width, question, BOOL_YES, BOOL_NO);
    scrn_map(text, SCRN_LEN, 1);
    int arow = SCRN_LEN - 1, acol = half - 5;
    con_cursor(arow, acol);

    int answer = 0;
    for (;;) {
        scrnsave((uint16_t)((arow << 8) | (acol & 0xFF)));
        int k = grabchar();
        if (k >= K_PRINT_FIRST && k <= K_RUBOUT && (answer = v_bool(k)) != 0) break;
        set_clr(PREV_CODE, low);
        con_cursor(arow, acol);
        disp_err(" Invalid entry", 260);
    }

    set_clr(PREV_CODE, low);
    set_crsr(kept_cursor.X, kept_cursor.Y);
    for (int c = 0; c < cells; ++c) std::memcpy(scrn_cell(SCRN_LEN, c + 1), line + 2 * c, 2);
    INCHAR = kept_key;
    return answer == 2 ? 1 : 0;
}
