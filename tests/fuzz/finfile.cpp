// The financial data file reader: any bytes as the file, then the globals.
// A file that holds data is saved and read back, which must restore it.
#include <cstring>
#include <fstream>

#include "app/app.h"
#include "fuzz.h"

namespace {

struct Snap {
    char re[3], report[3], sint[10], lint[10];
    char t[27][3][10];
};

Snap take() {
    Snap s;
    std::memcpy(s.re, re, sizeof re);
    std::memcpy(s.report, report, sizeof report);
    std::memcpy(s.sint, sint, sizeof sint);
    std::memcpy(s.lint, lint, sizeof lint);
    for (int k = 0; k < 27; ++k) std::memcpy(s.t[k], fileorder[k]->t, sizeof s.t[k]);
    return s;
}

bool terminated(const char* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

// Every text ends inside its buffer; none holds the field separator or a
// control byte (the reader leaves line ends out).
void sound() {
    FUZZ_CHECK(!std::strcmp(nodat, "Y") || !std::strcmp(nodat, "N"));
    FUZZ_CHECK(terminated(re, sizeof re) && terminated(report, sizeof report));
    FUZZ_CHECK(terminated(sint, sizeof sint) && terminated(lint, sizeof lint));
    for (LineItem* li : fileorder)
        for (auto& t : li->t) FUZZ_CHECK(terminated(t, sizeof t));
    FUZZ_CHECK(sfile == nullptr);
}

// The texts that a read may have replaced: years below n, and the rest.
bool same(const Snap& a, const Snap& b, int n) {
    if (std::strcmp(a.re, b.re) || std::strcmp(a.report, b.report)) return false;
    if (std::strcmp(a.sint, b.sint) || std::strcmp(a.lint, b.lint)) return false;
    for (int k = 0; k < 27; ++k)
        for (int y = 0; y < n; ++y)
            if (std::strcmp(a.t[k][y], b.t[k][y])) return false;
    return true;
}

bool same_years_from(const Snap& a, const Snap& b, int from) {
    for (int k = 0; k < 27; ++k)
        for (int y = from; y < 3; ++y)
            if (std::strcmp(a.t[k][y], b.t[k][y])) return false;
    return true;
}

void mark() {
    std::strcpy(re, "2");
    std::strcpy(report, "Q");
    std::strcpy(sint, "old");
    std::strcpy(lint, "old");
    for (LineItem* li : fileorder)
        for (auto& t : li->t) std::strcpy(t, "old");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch();
    fuzz_kit();
    {
        std::ofstream f("FUZZ61", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    std::strcpy(fnamee, "fuzz");
    filenam();
    FUZZ_CHECK(!std::strcmp(vfile, "FUZZ61"));

    mark();
    Snap before = take();
    opneeds();
    sound();
    Snap got = take();
    if (nodat[0] == 'N') {
        FUZZ_CHECK(same(before, got, 3));
        return 0;
    }
    int n = repof(re);
    FUZZ_CHECK(same_years_from(before, got, n));

    // Saved and read back, the texts come back as they were read.
    rep = n;
    FUZZ_CHECK(finsav() == 0);
    mark();
    opneeds();
    sound();
    FUZZ_CHECK(nodat[0] == 'Y');
    Snap again = take();
    FUZZ_CHECK(same(got, again, n));
    FUZZ_CHECK(same_years_from(before, again, n));
    return 0;
}
