// The growth data file reader: any bytes as the file, then the table. Only
// the file's 30 cells may change; a table read is saved and read back, which
// gives every whole value again, and every other within what its 8
// characters can say; a second save writes the same bytes.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "fuzz.h"

namespace {

// The 30 cells of the file, as (row, column).
bool infile(int r, int c) {
    if (r == 23 || (r >= 4 && r <= 7)) return true;
    return c == 0 && (r == 1 || r == 3 || r == 11 || r == 16 || r == 19);
}

std::string slurp(const char* name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_scratch();
    fuzz_kit();
    {
        std::ofstream f("FUZZ62", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    std::strcpy(gnamee, "fuzz");
    cfilenam();
    FUZZ_CHECK(!std::strcmp(gfile, "FUZZ62"));

    for (auto& row : grow)
        for (float& v : row) v = 7.5f;
    gopneeds();
    FUZZ_CHECK(!std::strcmp(nodat, "Y") || !std::strcmp(nodat, "N"));
    FUZZ_CHECK(lfile == nullptr);
    bool finite = true;
    for (int r = 0; r < 26; ++r)
        for (int c = 0; c < 5; ++c) {
            if (nodat[0] == 'N' || !infile(r, c)) FUZZ_CHECK(grow[r][c] == 7.5f);
            if (!std::isfinite(grow[r][c])) finite = false;
        }
    if (nodat[0] == 'N') return 0;
    FUZZ_CHECK(grow[GR_NEW_EQUITY][0] == 0);
    // "%8.0f" has no form for an infinity or a NaN that reads back.
    if (!finite) return 0;

    float first[26][5];
    std::memcpy(first, grow, sizeof grow);
    FUZZ_CHECK(growsav() == 0);
    std::string saved = slurp("FUZZ62");
    gopneeds();
    FUZZ_CHECK(nodat[0] == 'Y');
    for (int r = 0; r < 26; ++r)
        for (int c = 0; c < 5; ++c) {
            float was = first[r][c], now = grow[r][c];
            if (!infile(r, c)) FUZZ_CHECK(now == 7.5f);
            else if (was == std::nearbyint(was)) FUZZ_CHECK(same(now, was));
            else FUZZ_CHECK(std::fabs((double)now - (double)was) <= 0.5);
        }
    FUZZ_CHECK(growsav() == 0);
    FUZZ_CHECK(slurp("FUZZ62") == saved);
    return 0;
}
