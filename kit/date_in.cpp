// A date text (its first eight characters) back into a date record.
#include <cstring>

#include "kit/kit.h"

void date_in(DateRec* rec, const char* text) {
    // A text shorter than a date reads as zeros where it ends.
    char t[8];
    size_t n = strnlen(text, 8);
    std::memset(t, '0', sizeof t);
    std::memcpy(t, text, n);

    char empty[8] = {'0', '0', (char)D_PUNCT, '0', '0', (char)D_PUNCT, '0', '0'};
    if (D_FORMAT != 'I') empty[0] = ' ';
    if (n == 8 && std::memcmp(t, empty, 8) == 0) {
        *rec = {-80, 0, 0};
        return;
    }
    auto pair = [&](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    int year = pair(D_FORMAT == 'I' ? 0 : 6);
    int month = pair(D_FORMAT == 'U' ? 0 : 3);
    int day = pair(D_FORMAT == 'U' ? 3 : D_FORMAT == 'I' ? 6 : 0);
    rec->year = (int8_t)(year < D_20XX ? year + 20 : year - 80);
    rec->month = (int8_t)month;
    rec->day = (int8_t)day;
}
