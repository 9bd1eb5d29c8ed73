// import's readers bring libzip (with libcrypto, libbz2 and zlib), expat,
// libcsv and toml++; loading them cost every command's start-up more than
// a one-file report. So import is a module of its own beside this program,
// loaded only when import runs or its options are shown.
#include <cstdio>
#include <string>

#include "report/cli.h"
#include "report/modapi.h"
#include "report/modsym.h"

namespace {

const KvImportModule* load(std::string& why) {
    return static_cast<const KvImportModule*>(
        modload("korvanta-import.so", "kv_import_module", "import", sizeof(KvImportModule), why));
}

}  // namespace

int importmodcmd(int argc, char** argv) {
    std::string why;
    const KvImportModule* m = load(why);
    if (!m) {
        std::fprintf(stderr, "korvanta: import cannot be loaded: %s\n", why.c_str());
        return EXIT_NOIMPORT;
    }
    int code = EXIT_OUTPUT;
    return modstatus(m->run(argc, argv, &code), "import") == KVMOD_OK ? code : EXIT_OUTPUT;
}

void importmodhelp(FILE* f) {
    std::string why;
    const KvImportModule* m = load(why);
    if (m) modstatus(m->help(f), "import");
    else std::fprintf(f, "\nOptions of import: import cannot be loaded: %s\n", why.c_str());
}
