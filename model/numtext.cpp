// The reports' forms of a figure, in a file of their own: they are written
// by to_chars, which needs the maths library, and the interactive program,
// which never calls them, must not load that library.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "model/figtext.h"

namespace {

// The shortest text that reads back as v, written at b (room for
// NUMROOM characters): without an exponent when that takes fewer than 10
// digits, so that scripts can read a whole figure as an integer. A fixed
// text too long for the room has more digits than that anyway.
template <class T>
char* shortest(char* b, T v) {
    auto put = [b](const char* s) { return b + (std::strcpy(b, s), std::strlen(s)); };
    if (v == 0) return put("0");  // -0 too
    if (std::isnan(v)) return put("nan");
    if (std::isinf(v)) return put(v < 0 ? "-inf" : "inf");
    // A whole figure below 2^24 is its integer: every digit is needed to read
    // back as v, and to_chars's search for the shortest costs more.
    if (v > -16777216 && v < 16777216 && (T)(long)v == v) return std::to_chars(b, b + NUMROOM, (long)v).ptr;
    auto r = std::to_chars(b, b + NUMROOM, v, std::chars_format::fixed);
    if (r.ec == std::errc()) {
        // The fixed form holds only digits, a sign and a point.
        long digits = (r.ptr - b) - (*b == '-') - (std::memchr(b, '.', (size_t)(r.ptr - b)) != nullptr);
        if (digits < 10) return r.ptr;
    }
    return std::to_chars(b, b + NUMROOM, v).ptr;
}

// The "%8.*f" form of v by to_chars, which gives printf's digits (as the C
// locale writes them) in a fraction of its time: a report shows hundreds of
// figures a file. Empty where the text does not fit the screen's 9 cells
// (or v is no number): only the screens' own forms handle that.
std::string fastfixed(double v, int decimals, int width, const char* suffix = "") {
    if (!std::isfinite(v)) return "";
    char b[24];
    auto r = std::to_chars(b, b + 16, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "";
    std::string t = unsignedzero(std::string(b, r.ptr));
    t += suffix;
    if (t.size() > 9) return "";
    if ((int)t.size() < width) t.insert(0, width - t.size(), ' ');
    return t;
}

}  // namespace

char* numchars(char* b, float v) { return shortest(b, v); }

char* numchars(char* b, double v) { return shortest(b, v); }

std::string numtext(float v) {
    char b[NUMROOM];
    return std::string(b, shortest(b, v));
}

std::string numtext(double v) {
    char b[NUMROOM];
    return std::string(b, shortest(b, v));
}

std::string wholeform(float v) {
    std::string t = fastfixed(v, 0, 8);
    if (!t.empty()) return t;
    char b[10];
    wholetext(b, v);
    return b;
}

std::string decform(float v) {
    std::string t = fastfixed(v, 2, 8);
    if (!t.empty()) return t;
    char b[10];
    dectext(b, v);
    return b;
}

std::string unsignedzero(std::string text) {
    if (text.rfind('-', 0) == 0 && text.find_first_of("0123456789") != std::string::npos &&
        text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string pctform(double v) {
    std::string t = fastfixed(v, 2, 3, "%");
    if (!t.empty()) return t;
    char b[16];
    pcttext(b, sizeof b, v);
    return b;
}

std::string figtext(float v, bool whole) { return trimmed(whole ? wholeform(v) : decform(v)); }

std::string pcttextof(float v) { return trimmed(pctform(v)); }
