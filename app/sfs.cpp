// Field helpers: labels and figures in `high`, figures in 8 cells, entry
// fields in `reverse`.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/report.h"
#include "kit/kit.h"

namespace {

// The program keeps 9 cells for a figure. A wider text, an infinity or a
// NaN is shown in a form that fits them and still tells the size.
void figure(char* out, size_t room, const char* fmt, float dec) {
    double v = dec;
    if (std::isnan(v)) {
        std::snprintf(out, room, "%8s", "nan");
        return;
    }
    if (std::isinf(v)) {
        std::snprintf(out, room, "%8s", v < 0 ? "-inf" : "inf");
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    if (std::strlen(buf) <= 9) {
        std::snprintf(out, room, "%s", buf);
        return;
    }
    for (int prec = 3; prec >= 0; --prec) {
        std::snprintf(buf, sizeof buf, "%.*e", prec, v);
        if (std::strlen(buf) <= 9) break;
    }
    std::snprintf(out, room, "%9.9s", buf);
}

}  // namespace

void wholetext(char out[10], float dec) { figure(out, 10, "%8.0f", dec); }

void dectext(char out[10], float dec) { figure(out, 10, "%8.2f", dec); }

int tput(int y, int x, const char* text) {
    display(text, y, x, high);
    return 0;
}

int flput(int y, int x, float dec) {
    char text[10];
    wholetext(text, dec);
    return tput(y, x, text);
}

int fldput(int y, int x, float dec) {
    char text[10];
    dectext(text, dec);
    return tput(y, x, text);
}

int prompt(char* data, int max_len, int row, int col) {
    set_crsr(row, col);
    accept(data, J_LEFT, reverse, max_len, 2);
    return 0;
}
