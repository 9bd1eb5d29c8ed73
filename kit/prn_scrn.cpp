// The screen as plain text to the printer: a header naming the current
// window, every row with CR LF, a form feed.
#include <cstdio>

#include "kit/internal.h"
#include "platform/console.h"

namespace {

// Screen codes 174 to 218 (guillemets, shades, box drawing) as ASCII.
const char GRAPHIC[] = "<>###||||##||\\/##\\\\--|-+||\\/--|-+----####++//";
static_assert(sizeof GRAPHIC - 1 == 218 - 174 + 1);

uint8_t printable(uint8_t c) {
    if (c >= 32 && c <= 126) return c;
    if (c >= 174 && c <= 218) return (uint8_t)GRAPHIC[c - 174];
    return '#';
}

int failed() {
    con_prn_close();
    disp_err("Printer failure", 325);
    return -1;
}

}  // namespace

int prn_scrn() {
    char header[64];
    std::snprintf(header, sizeof header, "%s%u\n\n", "\n\n The current window is ", (unsigned)W_NUM);
    if (!con_prn_open()) {
        disp_err("Printer failure", 325);
        return -1;
    }
    for (const char* p = header; *p; ++p) {
        if (*p == '\n' && !con_prn_put('\r')) return failed();
        if (!con_prn_put((uint8_t)*p)) return failed();
    }
    for (int r = 1; r <= SCRN_LEN; ++r) {
        for (int c = 1; c <= SCRN_WID; ++c) {
            const uint8_t* cell = scrn_cell(r, c);
            if (!con_prn_put(printable(cell ? cell[0] : ' '))) return failed();
        }
        if (!con_prn_put('\r') || !con_prn_put('\n')) return failed();
    }
    if (!con_prn_put('\f')) return failed();
    con_prn_close();
    return 0;
}
