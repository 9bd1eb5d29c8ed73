// A date record as its eight-character text in the order of D_FORMAT.
#include <utility>

#include "kit/kit.h"

void date_out(char* text, const DateRec* rec) {
    int y = rec->year;
    while (y > 19) y -= 100;
    if (y < -80) y += 100;
    y += 80;
    int month = rec->month, day = rec->day;
    text[0] = month >= 10 ? '1' : '0';
    text[1] = (char)('0' + (month >= 10 ? month - 10 : month));
    text[2] = (char)D_PUNCT;
    text[3] = (char)('0' + day / 10);
    text[4] = (char)('0' + day % 10);
    text[5] = (char)D_PUNCT;
    text[6] = (char)('0' + y / 10);
    text[7] = (char)('0' + y % 10);
    text[8] = 0;
    if (D_FORMAT != 'U') {
        std::swap(text[0], text[3]);
        std::swap(text[1], text[4]);
    }
    if (D_FORMAT == 'I') {
        std::swap(text[0], text[6]);
        std::swap(text[1], text[7]);
    }
    if (D_FORMAT != 'I' && text[0] == '0') text[0] = ' ';
}
