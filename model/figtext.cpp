// Text forms of figures for the report writers.
#include "model/figtext.h"

#include "app/app.h"
#include "report/report.h"

std::string wholeform(float v) {
    char b[10];
    wholetext(b, v);
    return b;
}

std::string decform(float v) {
    char b[10];
    dectext(b, v);
    return b;
}

std::string pctform(float v) {
    char b[16];
    pcttext(b, sizeof b, v);
    return b;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

std::string figtext(float v, bool whole) { return trimmed(whole ? wholeform(v) : decform(v)); }

std::string pcttextof(float v) { return trimmed(pctform(v)); }
