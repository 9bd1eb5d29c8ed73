// String and field helpers of the data files.
#include <cstring>

#include "model/model.h"

// ASCII letters only: bytes above 127 are code-page characters, not letters.
int strup(char* string) {
    for (char* p = string; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    return 0;
}

// Note the order: source first, destination second.
int appndstr(const char* string1, char* string2) {
    std::strcat(string2, string1);
    return 0;
}

// Field fld_num (from 1) of a '|'-separated text; empty beyond the last
// field and for numbers below 1. The caller's buffer must hold the field.
char* strfld(const char* from_rec, int fld_num, char* to_str) {
    const char* p = from_rec;
    if (fld_num < 1) {
        to_str[0] = 0;
        return to_str;
    }
    int count = fld_num - 1;
    while (count != 0 && *p) {
        while (*p && *p != '|') ++p;
        if (*p == '|') ++p;
        --count;
    }
    if (count != 0) {
        to_str[0] = 0;
        return to_str;
    }
    char* q = to_str;
    while (*p && *p != '|') *q++ = *p++;
    *q = 0;
    return to_str;
}
