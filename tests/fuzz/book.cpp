// import's book readers: any bytes as a GnuCash book (SQLite or XML, given
// as bytes already read, as standard input's are) or as a posting list.
// Nothing may crash, and every figure of the table read is an exact
// decimal that import's own reading takes back.
#include <string>
#include <vector>

#include "fuzz.h"
#include "import/import.h"
#include "import/importbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size), why;
    BookForm form = bookform(bytes);
    if (!form) return 0;
    for (char kind : {'A', 'Q'}) {
        Table t;
        std::vector<bool> held;
        std::vector<std::string> refused, notes;
        bool ok = booktable("-", bytes, nullptr, form, kind, t, held, refused, notes, why);
        FUZZ_CHECK(ok || !why.empty());
        if (!ok) return 0;
        FUZZ_CHECK(!t.rows.empty() && t.rows[0].size() == held.size() + 2);
        for (size_t r = 1; r < t.rows.size(); ++r) {
            FUZZ_CHECK(t.rows[r].size() == t.rows[0].size());
            for (size_t j = 2; j < t.rows[r].size(); ++j) {
                Fixed v;
                FUZZ_CHECK(readfig(t.rows[r][j].text, false, false, v) == FIG_OK);
            }
        }
    }
    return 0;
}
