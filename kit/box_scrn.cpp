// Draws the current window's frame and title and blanks its interior.
#include <cstring>

#include "kit/kit.h"

namespace {

const uint8_t BORDERS[4][6] = {
    {205, 186, 201, 187, 200, 188},
    {196, 179, 218, 191, 192, 217},
    {176, 176, 176, 176, 176, 176},
    {178, 178, 178, 178, 178, 178},
};

// One row of the frame, left char, W - 1 fill chars, right char, with the
// hidden left and right edges left out.
void frame_row(const WINDW& w, int row, uint8_t l, uint8_t fill, uint8_t r) {
    char line[260];
    int n = 0;
    line[n++] = (char)l;
    for (int i = 1; i < w.W; ++i) line[n++] = (char)fill;
    line[n++] = (char)r;
    line[n] = 0;
    const char* from = line;
    int col = w.Y;
    if (w.Y == 0) ++from, col = 1;
    if (w.Y + w.W == SCRN_WID + 1) line[n - 1] = 0;
    scrn_map(from, row, col);
}

}  // namespace

void box_scrn() {
    WINDW& w = WINDOW[W_NUM];
    int tl = w.FUNCTION ? (int)std::strlen(w.FUNCTION) : 0;
    if (w.FUNCTION && tl > w.W - 1) {
        tl = w.W > 1 ? w.W - 1 : 0;
        w.FUNCTION[tl] = 0;
    }
    set_clr(w.CODE, low);

    const uint8_t* b = BORDERS[(w.P >> 5) & 3];
    if (w.X != TOP_LINE) frame_row(w, w.X, b[2], b[0], b[3]);
    for (int r = w.X + 1; r <= w.X + w.H - 1; ++r) frame_row(w, r, b[1], ' ', b[1]);
    if (w.X + w.H != SCRN_LEN) frame_row(w, w.X + w.H, b[4], b[0], b[5]);

    if (tl > 0 && w.X != TOP_LINE) {
        int col;
        switch (w.P & 3) {
        case 0: col = w.Y + 1; break;
        case 1: col = w.W - tl + w.Y; break;
        default: col = (w.W + 1 - tl) / 2 + w.Y; break;
        }
        set_clr(w.CODE, (w.P >> 2) & 7);
        scrn_map(w.FUNCTION, w.X, col);
        set_clr(w.CODE, low);
    }
    set_crsr(1, 1);
}
