// The entry of the import module (report/modapi.h), the one symbol it
// exports. The module holds its own model, which writes the data file.
#include "import/import.h"
#include "report/modapi.h"

namespace {

int run(int argc, char** argv, int* code) {
    return kvmodguard([&] {
        *code = cmdimport(argc, argv);
        return KVMOD_OK;
    });
}
int help(FILE* f) {
    return kvmodguard([&] {
        importhelp(f);
        return KVMOD_OK;
    });
}

const KvImportModule table = {kvmodhead(sizeof(KvImportModule)), run, help};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* kv_import_module(const KvHost*) { return &table; }
