// Text forms of figures for the page and workbook writers.
#include "app/repviews.h"

#include "app/app.h"
#include "app/report.h"

namespace {

std::string trimmed(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

}  // namespace

std::string figtext(float dec, bool whole) {
    char out[10];
    if (whole) wholetext(out, dec);
    else dectext(out, dec);
    return trimmed(out);
}

std::string pcttextof(float v) {
    char b[16];
    pcttext(b, sizeof b, v);
    return trimmed(b);
}
