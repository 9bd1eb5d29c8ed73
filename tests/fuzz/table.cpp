// import's readers: any bytes as a CSV table or a workbook, every cell then
// read as an exported figure. Nothing may crash, and a figure's text for the
// data file always fits its field and reads back as the figure it names.
#include <string>
#include <vector>

#include "fuzz.h"
#include "import/import.h"
#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Table t;
    std::string why;
    bool ok;
    if (isxlsx(bytes)) {
        std::vector<std::string> sheets;
        ok = xlsxsheets(bytes, sheets, why);
        if (ok && sheets.empty()) return 0;  // import names the want of a sheet itself
        ok = ok && xlsxtable(bytes, sheets[0], t, why);
    } else {
        ok = csvtable(bytes, t, why);
    }
    FUZZ_CHECK(ok || !why.empty());
    size_t cells = 0;
    for (const auto& row : t.rows)
        for (const TCell& c : row) {
            if (++cells > 2000) return 0;
            for (bool comma : {false, true}) {
                Fixed v;
                if (readfig(c.text, comma, c.number, v) != FIG_OK) continue;
                std::string out;
                if (wholefig(v, 1, out)) {
                    FUZZ_CHECK(!out.empty() && out.size() <= 8);
                    // The text names the figure rounded to whole units, exactly:
                    // a double would blur the last digits of a long figure.
                    Fixed back;
                    FUZZ_CHECK(readfig(out, false, true, back) == FIG_OK);
                    Fixed half = Fixed(500000000000000000LL);
                    FUZZ_CHECK(back - v <= half && v - back <= half);
                }
                // With the decimals that fit, within half of the last place kept.
                int d = fitdecimals(v, 1);
                if (d >= 0 && decfig(v, 1, d, out)) {
                    FUZZ_CHECK(!out.empty() && out.size() <= 8);
                    Fixed back, half = 5;
                    for (int k = d + 1; k < FIXED_DIGITS; ++k) half *= 10;
                    FUZZ_CHECK(readfig(out, false, true, back) == FIG_OK);
                    FUZZ_CHECK(back - v <= half && v - back <= half);
                }
                if (floatfig(fixedld(v), out)) FUZZ_CHECK(out.size() <= 8);
            }
        }
    return 0;
}
