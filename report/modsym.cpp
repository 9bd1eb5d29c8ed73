// Loading the commands' modules: one loader, so that a missing module, a
// module of another interface and a shortage read the same for every one
// of them.
#include "report/modsym.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "model/model.h"
#include "report/modapi.h"
#include "report/scratch.h"

namespace {

const KvHost host = {KVMOD_VERSION, scratch_keep, scratch_drop};

// Where the module's head differs from the host's: "" when it does not.
std::string mismatch(const char* module, const KvModHead& m, unsigned table) {
    if (m.version != KVMOD_VERSION)
        return std::string(module) + " has interface version " + std::to_string(m.version) +
               ", korvanta-cli interface version " + std::to_string(KVMOD_VERSION);
    const KvModHead h = kvmodhead(table);
    // clang-format off
    const struct { const char* name; unsigned mod, own; } sizes[] = {
        {"its table", m.table, h.table}, {"Report", m.report, h.report}, {"RepLine", m.repline, h.repline},
        {"RepRatio", m.repratio, h.repratio}, {"RepGrowLine", m.repgrowline, h.repgrowline},
        {"RepFigure", m.repfigure, h.repfigure}, {"Peers", m.peers, h.peers}, {"PeerRow", m.peerrow, h.peerrow},
    };
    // clang-format on
    for (const auto& s : sizes)
        if (s.mod != s.own)
            return std::string(module) + " has interface version " + std::to_string(m.version) + " with " + s.name +
                   " of " + std::to_string(s.mod) + " bytes, korvanta-cli interface version " +
                   std::to_string(KVMOD_VERSION) + " with " + std::to_string(s.own);
    return "";
}

}  // namespace

const void* modload(const char* module, const char* entry, const char* what, unsigned table, std::string& why) {
    std::string mod = beside_self({(std::string("/") + module).c_str()}, false);
    why = std::string(module) + " is not installed beside korvanta-cli";
    if (mod.empty()) return nullptr;
    // A C++ run-time the module brings sets aside its room for exceptions
    // as it loads; without that room its first shortage ends in terminate.
    // So the heap is first grown by more than that room and given back to
    // the allocator (below the size it returns to the system), where the
    // run-time then finds it.
    void* room = std::malloc(200 << 10);
    if (!room) throw std::bad_alloc();
    std::free(room);
    // Loaded once; a later call finds the same handle.
    void* h = dlopen(mod.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* sym = h ? dlsym(h, entry) : nullptr;
    const char* e = sym ? nullptr : dlerror();
    why = e ? e : std::string("no ") + what + " in " + mod;
    // The loader's words for no room to map a library.
    if (why.find("failed to map segment") != std::string::npos ||
        why.find("Cannot allocate memory") != std::string::npos)
        throw std::bad_alloc();
    if (!sym) return nullptr;
    const void* t = reinterpret_cast<KvModEntry*>(sym)(&host);
    if (!t) {
        why = std::string("no ") + what + " in " + mod;
        return nullptr;
    }
    why = mismatch(module, *static_cast<const KvModHead*>(t), table);
    return why.empty() ? t : nullptr;
}

int modstatus(int status, const char* what) {
    if (status == KVMOD_NOMEM) throw std::bad_alloc();
    if (status != KVMOD_ERROR) return status;
    std::fprintf(stderr, "korvanta: %s failed on an unexpected error\n", what);
    return -1;
}
