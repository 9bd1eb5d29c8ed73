// import's readers bring libzip (with libcrypto, libbz2 and zlib), expat,
// libcsv and toml++; loading them cost every command's start-up more than
// a one-file report. So import is a module of its own beside this program,
// loaded only when import runs or its options are shown.
#include <cstdio>
#include <string>

#include "report/import.h"
#include "report/modsym.h"

int importmodcmd(int argc, char** argv) {
    std::string why;
    auto run = reinterpret_cast<int (*)(int, char**)>(modsym("korvanta-import.so", "kv_cmdimport", "import", why));
    if (run) return run(argc, argv);
    std::fprintf(stderr, "korvanta: import cannot be loaded: %s\n", why.c_str());
    return EXIT_NOIMPORT;
}

void importmodhelp(FILE* f) {
    std::string why;
    auto help = reinterpret_cast<void (*)(FILE*)>(modsym("korvanta-import.so", "kv_importhelp", "import", why));
    if (help) help(f);
    else std::fprintf(f, "\nOptions of import: import cannot be loaded: %s\n", why.c_str());
}
