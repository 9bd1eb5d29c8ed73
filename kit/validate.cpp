// Decides whether an edited field text may be stored: dates must be real
// dates, numbers must fit their digits.
#include <cstring>

#include "kit/kit.h"

static int two(const char* t, int at) {
    if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
}

static bool real_date(const char* text) {
    int mo, da, yr;
    if (D_FORMAT == 'U') {
        mo = two(text, 0), da = two(text, 3), yr = two(text, 6);
    } else if (D_FORMAT == 'I') {
        yr = two(text, 0), mo = two(text, 3), da = two(text, 6);
    } else {
        da = two(text, 0), mo = two(text, 3), yr = two(text, 6);
    }
    if (mo < 1 || mo > 12 || yr < 0) return false;
    if (da < 1 || da > 31) return false;  // covers a first digit above 3
    if (mo == 2 && da >= 30) return false;
    if (da == 31 && "101010110101"[mo - 1] != '1') return false;
    if (mo == 2 && da == 29 && (yr % 4 != 0 || (yr == 0 && D_20XX == 0))) return false;
    return true;
}

static int check_date(char* text) {
    if (strnlen(text, 8) < 8) {
        disp_err(" Invalid date", 340);
        return 0;
    }
    if (text[0] == ' ') text[0] = '0';
    static const int digit_at[6] = {0, 1, 3, 4, 6, 7};
    bool empty = true;
    for (int i : digit_at)
        if (text[i] != '0') empty = false;
    if (empty || real_date(text)) return 1;
    disp_err(" Invalid date", 340);
    if (text[0] == '0' && D_FORMAT != 'I') text[0] = ' ';
    return 0;
}

static int check_number(const char* text, int len) {
    const char* end = std::strrchr(text, (char)PERIOD);
    if (!end) end = text + std::strlen(text);
    int count = 0;
    for (const char* p = text; p < end; ++p)
        if (*p >= '0' && *p <= '9' && (count > 0 || *p != '0')) ++count;
    if (count > len) {
        disp_err(" The number is too big", 341);
        return 0;
    }
    return 1;
}

int validate(char* text, int just, int len, int /*dec*/) {
    switch (just) {
    case J_DATE: return check_date(text);
    case J_WHOLE:
    case J_COMMAS:
    case J_SIGNED:
    case J_DIGITS: return check_number(text, len);
    default: return 1;
    }
}
