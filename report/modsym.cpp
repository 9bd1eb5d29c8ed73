// Loading the commands' modules: one loader, so that a missing module and
// a shortage read the same for every one of them.
#include "report/modsym.h"

#include <dlfcn.h>

#include <new>

#include "model/model.h"

void* modsym(const char* module, const char* entry, const char* what, std::string& why) {
    std::string mod = beside_self({(std::string("/") + module).c_str()}, false);
    why = std::string(module) + " is not installed beside korvanta-cli";
    if (mod.empty()) return nullptr;
    // Loaded once; a later call finds the same handle.
    void* h = dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* sym = h ? dlsym(h, entry) : nullptr;
    const char* e = sym ? nullptr : dlerror();
    why = e ? e : std::string("no ") + what + " in " + mod;
    // The loader's words for no room to map a library.
    if (why.find("failed to map segment") != std::string::npos ||
        why.find("Cannot allocate memory") != std::string::npos)
        throw std::bad_alloc();
    return sym;
}
