// File names: the typed four-character stem, upper-cased, and a suffix.
#include <cstdio>
#include <cstring>

#include "model/model.h"

namespace {

void build(char* stem, const char* suffix, char* full) {
    strup(stem);
    std::snprintf(strg2, sizeof strg2, "%.7s", stem);
    std::snprintf(strg1, sizeof strg1, "%s", suffix);
    if (std::strlen(strg2) + std::strlen(strg1) < sizeof strg2) appndstr(strg1, strg2);
    std::snprintf(full, sizeof vfile, "%s", strg2);
}

}  // namespace

int filenam() {
    build(fnamee, "61", vfile);
    return 0;
}

int cfilenam() {
    build(gnamee, "62", gfile);
    return 0;
}

bool fileok(const char* name) {
    if (!name || !*name) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p < 32 || *p >= 127) return false;
    return true;
}
