// The workbook library, with the zip, zlib and crypto libraries it loads,
// costs a command's start-up more than the rest of a one-file report. So the
// workbook writer is a module of its own beside this program, loaded only
// when a workbook is asked for.
#include <dlfcn.h>

#include <cstdio>
#include <new>
#include <string>

#include "model/model.h"
#include "report/compare.h"
#include "report/report.h"

namespace {

const RepStream* loaded = nullptr;

// An entry of the module, loading it the first time; nullptr with a
// message when it cannot be had.
void* modsym(const char* entry) {
    // Beside korvanta-cli in the build tree and in libexec when installed.
    std::string mod = beside_self({"/korvanta-xlsx.so"}, false);
    std::string why = "korvanta-xlsx.so is not installed beside korvanta-cli";
    void* sym = nullptr;
    if (!mod.empty()) {
        void* h = dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
        sym = h ? dlsym(h, entry) : nullptr;
        const char* e = sym ? nullptr : dlerror();
        why = e ? e : "no workbook writer in " + mod;
        // The loader's words for no room to map a library: a shortage like
        // any other.
        if (why.find("failed to map segment") != std::string::npos ||
            why.find("Cannot allocate memory") != std::string::npos)
            throw std::bad_alloc();
    }
    if (!sym) std::fprintf(stderr, "korvanta: the workbook writer cannot be loaded: %s\n", why.c_str());
    return sym;
}

int modbegin(FILE* out) {
    using Entry = const RepStream* (*)();
    auto entry = reinterpret_cast<Entry>(modsym("kv_xlsxstream"));
    loaded = entry ? entry() : nullptr;
    return loaded ? loaded->begin(out) : -1;
}

int modone(const Report& rep, int index, FILE* out) { return loaded ? loaded->one(rep, index, out) : -1; }

int modend(FILE* out, int count) { return loaded ? loaded->end(out, count) : -1; }

}  // namespace

const RepStream xlsxmodstream = {modbegin, modone, modend};

int peerxlsxmod(const Peers& p, FILE* out) {
    using Entry = int (*)(const Peers*, FILE*);
    auto entry = reinterpret_cast<Entry>(modsym("kv_peerxlsx"));
    return entry ? entry(&p, out) : -1;
}
