// strfld: the first byte is the field number (-128 to 127), the rest the
// text. The field must match a plain split of the text at every '|'.
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int num = (int8_t)data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));

    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '|') fields.emplace_back();
        else fields.back() += c;
    }
    std::string want = num >= 1 && (size_t)num <= fields.size() ? fields[num - 1] : "";

    // Buffers of the exact size, so that a byte past either end is caught.
    std::vector<char> from(text.begin(), text.end());
    from.push_back(0);
    std::vector<char> to(text.size() + 1, 'x');
    char* got = strfld(from.data(), num, to.data());
    FUZZ_CHECK(got == to.data());
    FUZZ_CHECK(std::memchr(got, 0, to.size()) != nullptr);
    FUZZ_CHECK(want == got);
    FUZZ_CHECK(std::string(from.data()) == text);
    return 0;
}
