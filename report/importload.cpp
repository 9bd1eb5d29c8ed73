// import's readers bring libzip (with libcrypto, libbz2 and zlib), expat,
// libcsv and toml++; loading them cost every command's start-up more than
// a one-file report. So import is a module of its own beside this program,
// loaded only when import runs or its options are shown.
#include <dlfcn.h>

#include <cstdio>
#include <new>
#include <string>

#include "model/model.h"
#include "report/import.h"

namespace {

// The module's entry by name, or nullptr with the reason in why.
void* entry(const char* name, std::string& why) {
    static void* h = nullptr;
    // Beside korvanta-cli in the build tree and in libexec when installed.
    std::string mod = beside_self({"/korvanta-import.so"}, false);
    why = "korvanta-import.so is not installed beside korvanta-cli";
    if (mod.empty()) return nullptr;
    if (!h) h = dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* sym = h ? dlsym(h, name) : nullptr;
    const char* e = sym ? nullptr : dlerror();
    why = e ? e : "no import in " + mod;
    // The loader's words for no room to map a library: a shortage like any
    // other.
    if (why.find("failed to map segment") != std::string::npos ||
        why.find("Cannot allocate memory") != std::string::npos)
        throw std::bad_alloc();
    return sym;
}

}  // namespace

int importmodcmd(int argc, char** argv) {
    std::string why;
    auto run = reinterpret_cast<int (*)(int, char**)>(entry("kv_cmdimport", why));
    if (run) return run(argc, argv);
    std::fprintf(stderr, "korvanta: import cannot be loaded: %s\n", why.c_str());
    return EXIT_NOIMPORT;
}

void importmodhelp(FILE* f) {
    std::string why;
    auto help = reinterpret_cast<void (*)(FILE*)>(entry("kv_importhelp", why));
    if (help) help(f);
    else std::fprintf(f, "\nOptions of import: import cannot be loaded: %s\n", why.c_str());
}
