// Field helpers: labels and figures in `high`, figures in 8 cells, entry
// fields in `reverse`.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"

namespace {

// The program keeps 9 cells for a figure. A wider text, an infinity or a
// NaN is shown in a form that fits them and still tells the size.
void figure(char* out, size_t room, const char* fmt, float dec) {
    double v = dec;
    char buf[64];
    if (std::isnan(v)) {
        std::snprintf(buf, sizeof buf, "%8s", "nan");
    } else if (std::isinf(v)) {
        std::snprintf(buf, sizeof buf, "%8s", v < 0 ? "-inf" : "inf");
    } else {
        std::snprintf(buf, sizeof buf, fmt, v);
        for (int prec = 3; prec >= 0 && std::strlen(buf) > 9; --prec)
            std::snprintf(buf, sizeof buf, "%.*e", prec, v);
    }
    // Every cell of the place is written, so a shorter figure leaves nothing
    // of a longer one behind, nor of its 9th cell where it wrapped.
    std::snprintf(out, room, "%-9.9s", buf);
}

}  // namespace

int tput(int y, int x, const char* text) {
    display(text, y, x, high);
    return 0;
}

int flput(int y, int x, float dec) {
    char text[10];
    figure(text, sizeof text, "%8.0f", dec);
    return tput(y, x, text);
}

int fldput(int y, int x, float dec) {
    char text[10];
    figure(text, sizeof text, "%8.2f", dec);
    return tput(y, x, text);
}

int prompt(char* data, int max_len, int row, int col) {
    set_crsr(row, col);
    accept(data, 0, reverse, max_len, 2);
    return 0;
}
