// Lays a value out in the fixed-width text of a field: aligned text,
// numbers with decimal point, separators and sign, or a date.
#include <cstring>

#include "kit/kit.h"

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text codes.
static void lay_text(int just, char* out, const char* in, int b) {
    std::memset(out, ' ', b);
    if (just == J_RIGHT) {
        int n = (int)std::strlen(in);
        while (n > 0 && in[n - 1] == ' ') --n;
        int from = n > b ? n - b : 0;
        std::memcpy(out + b - (n - from), in + from, n - from);
        return;
    }
    if (just != J_ASIS)
        while (*in == ' ') ++in;
    int n = (int)strnlen(in, b);
    std::memcpy(out, in, n);
    if (just == J_CENTRE) {
        int t = 0;
        while (t < b && out[b - 1 - t] == ' ') ++t;
        int before = (t + 1) / 2;
        if (before > 0 && t < b) {
            std::memmove(out + before, out, b - t);
            std::memset(out, ' ', before);
        }
    }
}

// Codes 4 and 8: digits only, right-aligned, leading zeros blanked.
static void lay_digits(char* out, const char* in, int b) {
    std::memset(out, ' ', b);
    int pos = b - 1;
    for (int i = (int)std::strlen(in) - 1; i >= 0 && pos >= 0; --i)
        if (is_digit(in[i])) out[pos--] = in[i];
    for (int i = 0; i < b - 1 && (out[i] == ' ' || out[i] == '0'); ++i) out[i] = ' ';
    if (out[b - 1] == ' ') out[b - 1] = '0';
}

// Codes 5 and 6: sign, integer digits (with separators for 5), PERIOD and
// decimals in a field of w characters.
static void lay_number(int just, char* out, const char* in, int len, int dec) {
    int w = fld_len(just, len, dec);
    int s = just == J_COMMAS ? w - 1 : 0;
    std::memset(out, ' ', w);

    int n = (int)std::strlen(in);
    for (int i = n - 1; i >= 0; --i)
        if (in[i] == '-' || in[i] == '+') {
            out[s] = in[i];
            break;
        }
    int point = -1;  // the last PERIOD of in
    for (int i = n - 1; i >= 0; --i)
        if (in[i] == (char)PERIOD) {
            point = i;
            break;
        }
    int int_end = point >= 0 ? point : n;

    int pp = -1;  // PERIOD's place in the field
    if (dec > 0) {
        pp = just == J_SIGNED ? w - dec - 1 : w - dec - 2;
        out[pp] = (char)PERIOD;
        int k = pp + 1;
        if (point >= 0)
            for (int i = point + 1; i < n && k < pp + 1 + dec; ++i)
                if (is_digit(in[i])) out[k++] = in[i];
        while (k < pp + 1 + dec) out[k++] = '0';
    }

    // Integer digits from the right, into [lowest, top].
    int top = pp >= 0 ? pp - 1 : (just == J_COMMAS ? w - 2 : w - 1);
    int lowest = just == J_SIGNED ? 1 : 0;
    int pos = top, count = 0;
    bool overflow = false;
    for (int i = int_end - 1; i >= 0; --i) {
        if (!is_digit(in[i])) continue;
        bool comma = just == J_COMMAS && count > 0 && count % 3 == 0;
        if (pos - (comma ? 1 : 0) < lowest) {
            if (in[i] != '0') overflow = true;
            pos = lowest - 1;  // nothing more fits
            continue;
        }
        if (comma) out[pos--] = (char)COMMA;
        out[pos--] = in[i];
        ++count;
    }
    if (overflow) {
        std::memset(out, '*', w);
        out[w] = 0;
        return;
    }

    // Past leading zeros and separators to the first significant place.
    int f = lowest;
    while (f <= top && (out[f] == ' ' || out[f] == '0' || out[f] == (char)COMMA)) out[f++] = ' ';
    if (f > top) out[--f] = '0';  // a zero integer part shows as 0

    if (out[s] == '+') out[s] = ' ';
    if (out[s] == '-') {
        bool zero = true;
        for (int i = 0; i < w; ++i)
            if (is_digit(out[i]) && out[i] != '0') zero = false;
        if (zero) out[s] = ' ';
    }
    if (just == J_SIGNED && f > 1 && out[0] != ' ') {
        out[f - 1] = out[0];
        out[0] = ' ';
    }
    out[w] = 0;
}

void justify(int just, char* out, const void* in, int len, int dec) {
    if (dec < 0) dec = 0;
    if (dec > 8) dec = 8;
    if (just != J_COMMAS && just != J_SIGNED) dec = 0;
    if (len < 0 || (len == 0 && dec == 0)) {
        out[0] = 0;
        return;
    }
    if ((unsigned)just > J_LAST) {
        disp_err(" Unsupported justify", 200);
        disp_msg(" Value of JUST code", just);
        idleloop(36);
        goodbye(200);
    }
    int b = len;
    if (just_text(just) || just == J_DATE) {
        if (b > 254) b = 254;
    } else if (b > 24) {
        b = 24;
    }
    const char* text = (const char*)in;
    switch (just) {
    case J_LEFT:
    case J_RIGHT:
    case J_ASIS:
    case J_CENTRE: lay_text(just, out, text, b); break;
    case J_WHOLE:
    case J_DIGITS: lay_digits(out, text, b); break;
    case J_COMMAS:
    case J_SIGNED: lay_number(just, out, text, b, dec); return;
    case J_DATE: {
        char date[9];
        date_out(date, (const DateRec*)in);
        date[8] = 0;
        int n = (int)strnlen(date, 8);
        if (n > b) n = b;
        std::memset(out, ' ', b);
        std::memcpy(out, date, n);
        break;
    }
    }
    out[b] = 0;
}
