// Field helpers: labels and figures in `high`, figures in 8 cells, entry
// fields in `reverse`.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
#include "model/figtext.h"

namespace {

// Every cell of a figure's place is written, so a shorter figure leaves
// nothing of a longer one behind, nor of its 9th cell where it wrapped.
int putplace(int y, int x, const char* text) {
    char place[10];
    std::snprintf(place, sizeof place, "%-9.9s", text);
    return tput(y, x, place);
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

}  // namespace

int tput(int y, int x, const char* text) {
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
