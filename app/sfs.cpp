// Field helpers: labels and figures in `high`, figures in 8 cells, entry
// fields in `reverse`.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "kit/kit.h"
#include "model/figtext.h"
#include "platform/console.h"

namespace {

// A figure of 9 characters whose last cell wrapped onto the row below:
// that cell, and what it was given, so that a shorter figure in the same
// place takes it away again while nothing else has been written there.
struct Wrapped {
    int win, y, x;   // the figure's window and place
    int row, col;    // the wrapped cell, in the window
    size_t cell;     // and in con_screen
    uint8_t ch, at;  // what it was given
};
std::vector<Wrapped> wrapped;

// The con_screen index of a window cell, or SIZE_MAX off the screen.
size_t screencell(int row, int col) {
    const WINDW& w = WINDOW[W_NUM];
    int r = w.X + row - 1, c = w.Y + col - 1;
    if (r < 0 || r >= CON_ROWS || c < 0 || c >= CON_COLS) return SIZE_MAX;
    return ((size_t)r * CON_COLS + (size_t)c) * 2;
}

// Every cell of a figure's place is written, so a shorter figure leaves
// nothing of a longer one behind: its 9th cell too where the window row
// holds it. Where it does not, a blank 9th cell would wrap onto the field
// below; only a figure of 9 characters is written there whole.
int putplace(int y, int x, const char* text) {
    int cells = x + 9 <= WINDOW[W_NUM].W ? 9 : 8;
    char place[10];
    std::snprintf(place, sizeof place, "%-*.9s", cells, text);
    tput(y, x, place);
    if (cells == 9) return 0;
    auto old = std::find_if(wrapped.begin(), wrapped.end(),
                            [&](const Wrapped& w) { return w.win == W_NUM && w.y == y && w.x == x; });
    if (old != wrapped.end()) {
        if (std::strlen(place) < 9 && con_screen[old->cell] == old->ch && con_screen[old->cell + 1] == old->at)
            display(" ", old->row, old->col, high);
        wrapped.erase(old);
    }
    if (std::strlen(place) == 9) {
        Wrapped w{W_NUM, y, x, _CURSOR.X, _CURSOR.Y - 1, screencell(_CURSOR.X, _CURSOR.Y - 1), 0, 0};
        if (w.cell == SIZE_MAX) return 0;
        w.ch = con_screen[w.cell];
        w.at = con_screen[w.cell + 1];
        wrapped.push_back(w);
    }
    return 0;
}

// The text of at most `width` characters whose number comes nearest to v,
// the shortest of equals; empty when none is near (an infinity).
void nearest(char* out, size_t room, double v, int width) {
    char best[64] = "";
    double err = INFINITY;
    auto consider = [&](const char* t) {
        size_t len = std::strlen(t);
        if ((int)len > width) return;
        double e = std::fabs(amount(t) - v);
        if (e < err || (e == err && len < std::strlen(best))) {
            err = e;
            std::snprintf(best, sizeof best, "%s", t);
        }
    };
    char b[64];
    for (int p = 1; p <= 17 && err > 0; ++p) {
        std::snprintf(b, sizeof b, "%.*g", p, v);
        tightexp(b);
        consider(b);
    }
    // A whole mantissa ("123457e3") holds a digit more than a decimal one.
    for (int k = -330; k <= 310 && err > 0 && std::isfinite(v); ++k) {
        double m = roundhalf(v / tenpow(k));
        if (m == 0 || std::fabs(m) >= 1e17) continue;
        std::snprintf(b, sizeof b, "%.0fe%d", m, k);
        consider(b);
    }
    std::snprintf(out, room, "%s", std::isfinite(err) ? best : "");
}

// The form in which a text field of `len` cells shows `data` (out: len + 1
// bytes): left-justified. A text too long for the cells keeps its first
// `len` characters where they read as the same number, and otherwise shows
// the nearest number that fits. False when the form is not the whole text.
bool fieldform(char* out, const char* data, int len) {
    justify(J_LEFT, out, data, len, 0);
    const char* p = data;
    while (*p == ' ') ++p;
    size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    if ((int)n <= len) return true;
    if (amount(out) != amount(data)) {
        char num[64];
        nearest(num, sizeof num, amount(data), len);
        if (num[0]) justify(J_LEFT, out, num, len, 0);
    }
    return false;
}

// The shortest text that reads back as v, as the reports write it (without
// an exponent where that takes fewer than 10 digits), by printf alone: the
// program loads no maths library.
void shortest(char* out, size_t room, float v) {
    char b[64];
    for (int d = 0; d <= 9; ++d) {
        std::snprintf(b, sizeof b, "%.*f", d, (double)v);
        if (std::count_if(b, b + std::strlen(b), [](char c) { return c >= '0' && c <= '9'; }) >= 10) break;
        if (tofloat(amount(b)) == v) {
            std::snprintf(out, room, "%s", b);
            return;
        }
    }
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(b, sizeof b, "%.*g", p, (double)v);
        if (tofloat(amount(b)) == v) break;
    }
    std::snprintf(out, room, "%s", b);
}

// The message of the last amount field left, or "".
char lastnote[48];

}  // namespace

int tput(int y, int x, const char* text) {
    // What is written over a wrapped cell is no longer the figure's.
    size_t from = screencell(y, x), n = std::strlen(text);
    std::erase_if(wrapped, [&](const Wrapped& w) { return w.cell >= from && w.cell < from + 2 * n; });
    display(text, y, x, high);
    return 0;
}

int flput(int y, int x, float dec) {
    char text[10];
    wholetext(text, dec);
    return putplace(y, x, text);
}

int fldput(int y, int x, float dec) {
    char text[10];
    dectext(text, dec);
    return putplace(y, x, text);
}

int prompt(char* data, int max_len, int row, int col) {
    promptch(data, max_len, row, col);
    return 0;
}

bool promptch(char* data, int max_len, int row, int col) {
    if (max_len < 1 || max_len > 254) {
        set_crsr(row, col);
        accept(data, J_LEFT, reverse, max_len, 2);
        return false;
    }
    char shown[256];
    bool whole = fieldform(shown, data, max_len);
    // A text the field cannot hold whole is edited in its shown form and
    // replaced only by a change, so passing the field loses nothing of it.
    char work[256];
    std::strcpy(work, shown);
    char* edit = whole ? data : work;
    set_crsr(row, col);
    if (accept(edit, J_LEFT, reverse, max_len, 2) < 0) {
        // Nothing was stored: the field must not go on showing the
        // editor's working text.
        display(shown, row, col, ACC_DISP);
        return false;
    }
    char now[256];
    justify(J_LEFT, now, edit, max_len, 0);
    bool changed = std::strcmp(now, shown) != 0;
    if (!whole && changed) std::strcpy(data, work);
    return changed;
}

bool promptamt(char* data, int max_len, int row, int col) {
    bool changed = promptch(data, max_len, row, col);
    const char* end;
    float v = tofloat(amountat(data, &end));
    while (*end == ' ') ++end;
    lastnote[0] = 0;
    if (*end) {
        const char* p = data;
        while (*p == ' ') ++p;
        int n = (int)std::strlen(p);
        while (n > 0 && p[n - 1] == ' ') --n;
        char num[24];
        shortest(num, sizeof num, v);
        std::snprintf(lastnote, sizeof lastnote, "%.*s reads as %s", std::min(n, 9), p, num);
        disp_msg(lastnote, 1);
    }
    return changed;
}

void renote() {
    if (lastnote[0]) disp_msg(lastnote, 1);
}
