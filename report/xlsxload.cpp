// The workbook library, with the zip, zlib and crypto libraries it loads,
// costs a command's start-up more than the rest of a one-file report. So the
// workbook writer is a module of its own beside this program, loaded only
// when a workbook is asked for.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "model/model.h"
#include "report/report.h"

int writexlsxmod(const std::vector<Report>& reps, FILE* out) {
    // Beside korvanta-cli in the build tree and in libexec when installed.
    std::string mod = beside_self({"/korvanta-xlsx.so"}, false);
    void* h = mod.empty() ? nullptr : dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Writer = int (*)(const std::vector<Report>&, FILE*);
    Writer w = h ? reinterpret_cast<Writer>(dlsym(h, "kv_writexlsx")) : nullptr;
    if (!w) {
        std::fprintf(stderr, "korvanta: the workbook writer cannot be loaded: %s\n",
                     mod.empty() ? "korvanta-xlsx.so is not installed beside korvanta-cli" : dlerror());
        return -1;
    }
    return w(reps, out);
}
