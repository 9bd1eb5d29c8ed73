// The machine-readable form of a figure, in a file of its own: the shortest
// form (to_chars) needs the maths library, and the interactive program,
// which never calls it, must not load that library.
#include <charconv>
#include <cmath>
#include <string>

#include "model/figtext.h"

std::string numtext(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}
