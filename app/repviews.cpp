// Text forms of figures for the page and workbook writers.
#include "app/repviews.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"

namespace {

std::string trimmed(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

}  // namespace

std::string figtext(float dec, bool whole) {
    double v = dec;
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, whole ? "%8.0f" : "%8.2f", v);
    if (std::strlen(buf) <= 9) return trimmed(buf);
    for (int prec = 3; prec >= 0; --prec) {
        std::snprintf(buf, sizeof buf, "%.*e", prec, v);
        if (std::strlen(buf) <= 9) break;
    }
    char out[10];
    std::snprintf(out, sizeof out, "%9.9s", buf);
    return trimmed(out);
}

std::string pcttextof(float v) {
    char b[16];
    pcttext(b, sizeof b, v);
    return trimmed(b);
}
