// facts: any text as a file of facts. One that reads holds only what such a
// file may say, and its written form reads back as the same facts; one that
// does not gives a reason of one line.
#include <string>

#include "fuzz.h"
#include "model/facts.h"

namespace {

bool plain(const std::string& s) {
    for (char c : s)
        if ((unsigned char)c < 32 || c == 127) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Facts f;
    std::string why;
    if (!factsparse(text, f, why)) {
        FUZZ_CHECK(!why.empty() && why.find('\n') == std::string::npos);
        FUZZ_CHECK(f.company.empty() && f.period_labels.empty() && f.scale == 1);
        return 0;
    }
    FUZZ_CHECK(f.scale >= 1 && f.period_labels.size() <= 3);
    FUZZ_CHECK(plain(f.company) && plain(f.currency));
    for (const std::string& l : f.period_labels) FUZZ_CHECK(plain(l));
    Facts back;
    FUZZ_CHECK(factsparse(factstext(f), back, why));
    FUZZ_CHECK(back.company == f.company && back.currency == f.currency && back.scale == f.scale &&
               back.period_labels == f.period_labels);
    return 0;
}
