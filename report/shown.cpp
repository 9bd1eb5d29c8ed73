// What the outputs show of the bytes of a field or a path.
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "report/shown.h"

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

// A bidirectional control: shown, it can reorder the text around it, so
// that a name reads as another.
bool bidicontrol(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// The length of the well-formed UTF-8 character at s[i] that is no control
// character (C0, DEL, C1 or a bidirectional one), or 0.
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
    if (cp < least[n] || cp < 0xA0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || bidicontrol(cp)) return 0;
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

bool screenbytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t n = c < 0x80 ? 1 : printable(text, i);
        if (n == 0) return false;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | ((unsigned char)text[i + k] & 0x3F);
        i += n;
        // A blank is the blank itself, not the NUL that shows as one.
        int byte = cp == ' ' ? ' ' : -1;
        for (int b = 1; b < 256 && byte < 0; ++b)
            if (cp437_unicode[b] == cp) byte = b;
        if (byte < 0) return false;
        bytes += (char)byte;
    }
    return true;
}
