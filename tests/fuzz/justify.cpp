// justify and validate with the arguments the field editor passes: codes 0
// to 8, text lengths to 254, number lengths to 24, 0 to 8 decimals. Bytes:
// code, len, dec, then the value (a text, or for a date the record).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "kit/kit.h"

namespace {

// The field text of a value, in a buffer of exactly the field's size.
std::string lay(int just, const void* in, int len, int dec, size_t width) {
    std::vector<char> out(width + 1, 'x');
    justify(just, out.data(), in, len, dec);
    FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) != nullptr);
    return out.data();
}

std::string lay(int just, const std::string& in, int len, int dec, size_t width) {
    std::vector<char> copy(in.begin(), in.end());
    copy.push_back(0);
    return lay(just, copy.data(), len, dec, width);
}

int check(const std::string& text, int just, int len, int dec) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    int ok = validate(copy.data(), just, len, dec);
    FUZZ_CHECK(ok == 0 || ok == 1);
    FUZZ_CHECK(copy.size() == text.size() + 1 && copy.back() == 0);
    return ok;
}

bool only(const std::string& s, const char* set) { return s.find_first_not_of(set) == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    fuzz_kit();
    int just = data[0] % 9;
    bool text = just <= 3;
    int len = just == 7 ? 8 : text ? data[1] % 255 : data[1] % 25;
    int dec = just == 5 || just == 6 ? data[2] % 9 : 0;
    std::string in(reinterpret_cast<const char*>(data + 3), size - 3);
    in = in.substr(0, in.find('\0'));
    // Text, digit and date fields are len wide; numbers as fld_len says.
    size_t width = len == 0 && dec == 0 ? 0 : just == 5 || just == 6 ? (size_t)fld_len(just, len, dec) : (size_t)len;

    std::string out;
    if (just == 7) {
        DateRec rec = {};
        std::memcpy(&rec, data + 3, size - 3 < sizeof rec ? size - 3 : sizeof rec);
        std::vector<char> raw(sizeof rec);
        std::memcpy(raw.data(), &rec, sizeof rec);
        out = lay(7, raw.data(), len, dec, width);
    } else {
        out = lay(just, in, len, dec, width);
    }
    FUZZ_CHECK(out.size() == width);
    if (width == 0) return 0;

    const std::string digits = "0123456789";
    if (just == 4 || just == 8) {
        FUZZ_CHECK(only(out, " 0123456789") && out.back() != ' ');
    } else if (just == 5 || just == 6) {
        std::string set = digits + " *-";
        set += (char)PERIOD;
        if (just == 5) set += (char)COMMA;
        FUZZ_CHECK(only(out, set.c_str()));
    }
    bool stars = out.find('*') != std::string::npos;
    // A field text laid out again is the same text.
    if (just != 7 && !stars) FUZZ_CHECK(lay(just, out, len, dec, width) == out);
    // The editor stores a thousands-separated field in the sign-left form:
    // that must be the sign-left form of the value itself.
    if (just == 5 && !stars) {
        size_t w6 = (size_t)fld_len(6, len, dec);
        FUZZ_CHECK(lay(6, out, len, dec, w6) == lay(6, in, len, dec, w6));
    }

    // The editor validates its working text: the field as laid out, or as
    // typed over (the raw bytes cut or padded to the field).
    check(out, just, len, dec);
    std::string typed = in.substr(0, width);
    typed.resize(width, ' ');
    check(typed, just, len, dec);
    return 0;
}
