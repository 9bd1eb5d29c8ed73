// Text forms of figures for the report writers.
#include "app/repviews.h"

#include <charconv>
#include <cmath>

#include "app/app.h"
#include "app/report.h"
#include "platform/cp437.h"

namespace {

void addutf8(std::string& o, char32_t c) {
    if (c < 0x80) {
        o += (char)c;
    } else if (c < 0x800) {
        o += (char)(0xC0 | (c >> 6));
        o += (char)(0x80 | (c & 0x3F));
    } else {
        o += (char)(0xE0 | (c >> 12));
        o += (char)(0x80 | ((c >> 6) & 0x3F));
        o += (char)(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 character at s[i] that is no control
// character (C0, DEL or C1), or 0.
size_t printable(std::string_view s, size_t i) {
    unsigned char c = (unsigned char)s[i];
    if (c >= 0x20 && c < 0x7F) return 1;
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = (unsigned char)s[i + k];
        if ((d & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (d & 0x3F);
    }
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp < 0xA0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

char32_t screenglyph(unsigned char byte) { return cp437_unicode[byte]; }

}  // namespace

std::string screentext(std::string_view bytes) {
    std::string o;
    o.reserve(bytes.size());
    for (char c : bytes) addutf8(o, screenglyph((unsigned char)c));
    return o;
}

std::string systext(std::string_view bytes) {
    std::string o;
    o.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        if (size_t n = printable(bytes, i)) {
            o.append(bytes.substr(i, n));
            i += n;
        } else {
            addutf8(o, screenglyph((unsigned char)bytes[i++]));
        }
    }
    return o;
}

namespace {

// The "%8.*f" form of v by to_chars, which gives printf's digits (as the C
// locale writes them) in a fraction of its time: a report shows hundreds of
// figures a file. Empty where the text does not fit the screen's 9 cells
// (or v is no number): only the screens' own forms handle that.
std::string fastfixed(float v, int decimals, int width, const char* suffix = "") {
    if (!std::isfinite(v)) return "";
    char b[24];
    auto r = std::to_chars(b, b + 16, (double)v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "";
    std::string t(b, r.ptr);
    t += suffix;
    if (t.size() > 9) return "";
    if ((int)t.size() < width) t.insert(0, width - t.size(), ' ');
    return t;
}

}  // namespace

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

std::string pctform(float v) {
    std::string t = fastfixed(v, 2, 3, "%");
    if (!t.empty()) return t;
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
