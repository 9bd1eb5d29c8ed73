// A module of another interface, for the loader's refusal: both entries
// (copied as korvanta-xlsx.so or korvanta-import.so), their head built with
// KV_OTHER_VERSION as its version and KV_OTHER_REPORT more bytes in its
// Report, and the workbook's table of figures KV_OTHER_FIGURES off, as a
// module built from another release would have. Its functions but the
// figures' are never to be called.
#include <cstdlib>

#include "report/modapi.h"

namespace {

constexpr KvModHead head(unsigned table) {
    KvModHead h = kvmodhead(table);
    h.version = KV_OTHER_VERSION;
    h.report += KV_OTHER_REPORT;
    return h;
}

int begin(FILE*) { std::abort(); }
int one(const Report*, int, FILE*) { std::abort(); }
int end(FILE*, int) { std::abort(); }
int peers(const Peers*, FILE*) { std::abort(); }
const char* why() { std::abort(); }
int own(const char* const*, unsigned) { return KVMOD_OK; }
int figures(unsigned* print) {
    *print = kvmodfigures() + KV_OTHER_FIGURES;
    return KVMOD_OK;
}
int run(int, char**, int*) { std::abort(); }
int help(FILE*) { std::abort(); }

const KvXlsxModule xlsx = {head(sizeof(KvXlsxModule)), begin, one, end, peers, why, own, figures};
const KvImportModule import = {head(sizeof(KvImportModule)), run, help};

}  // namespace

extern "C" const void* kv_xlsx_module(const KvHost*) { return &xlsx; }
extern "C" const void* kv_import_module(const KvHost*) { return &import; }
