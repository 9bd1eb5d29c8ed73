// The history reader: any bytes as a company's history. A history that
// reads is written and read back to the same bytes; one that does not has
// a reason naming the file and leaves nothing read.
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz.h"
#include "model/history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch();
    {
        std::ofstream f("FUZZ61.history", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    History h;
    std::string why;
    if (!histread("FUZZ61.history", h, why)) {
        FUZZ_CHECK(why.rfind("FUZZ61.history: ", 0) == 0);
        FUZZ_CHECK(h.periods.empty());
        return 0;
    }
    for (const HistPeriod& p : h.periods) {
        FUZZ_CHECK(histlabelok(p.label));
        for (const auto& t : p.t) FUZZ_CHECK(histtextok(t));
    }
    std::string bytes = histbytes(h);
    Replacement r;
    FUZZ_CHECK(histbegin("FUZZ61.history", h, r, why));
    FUZZ_CHECK(histcommit(r, "FUZZ61.history", why));
    History again;
    FUZZ_CHECK(histread("FUZZ61.history", again, why));
    FUZZ_CHECK(again.periods.size() == h.periods.size());
    FUZZ_CHECK(histbytes(again) == bytes);
    return 0;
}
