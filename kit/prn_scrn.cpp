// The screen as plain text to the printer: a header naming the current
// window, every row with CR LF, a form feed.
#include <cstdio>
#include <string>

#include "kit/internal.h"
#include "platform/console.h"

namespace {

// Screen codes GRAPHIC_FIRST to GRAPHIC_LAST (guillemets, shades, box
// drawing) as the ASCII a printer without the PC's characters can print;
// any other code outside plain ASCII prints as '#'.
constexpr int GRAPHIC_FIRST = 174, GRAPHIC_LAST = 218;
const char GRAPHIC[] = "<>###||||##||\\/##\\\\--|-+||\\/--|-+----####++//";
static_assert(sizeof GRAPHIC - 1 == GRAPHIC_LAST - GRAPHIC_FIRST + 1);

char printable(uint8_t c) {
    if (c >= ' ' && c <= '~') return (char)c;
    if (c >= GRAPHIC_FIRST && c <= GRAPHIC_LAST) return GRAPHIC[c - GRAPHIC_FIRST];
    return '#';
}

}  // namespace

int prn_scrn() {
    char header[64];
    std::snprintf(header, sizeof header, "%s%u\n\n", "\n\n The current window is ", (unsigned)W_NUM);
    // The page goes to the printer in one piece: a printer file shared by
    // two programs then holds whole pages, never a mixture.
    std::string page;
    page.reserve(sizeof header * 2 + (size_t)SCRN_LEN * (SCRN_WID + 2) + 1);
    for (const char* p = header; *p; ++p) {
        if (*p == '\n') page += '\r';
        page += *p;
    }
    for (int r = 1; r <= SCRN_LEN; ++r) {
        for (int c = 1; c <= SCRN_WID; ++c) {
            const uint8_t* cell = scrn_cell(r, c);
            page += printable(cell ? cell[0] : ' ');
        }
        page += "\r\n";
    }
    page += '\f';
    bool ok = con_prn_open() && con_prn_write((const uint8_t*)page.data(), page.size());
    con_prn_close();
    if (!ok) {
        disp_err("Printer failure", 325);
        return -1;
    }
    return 0;
}
