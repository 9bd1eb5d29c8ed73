// The workbook library, with the zip, zlib and crypto libraries it loads,
// costs a command's start-up more than the rest of a one-file report. So the
// workbook writer is a module of its own beside this program, loaded only
// when a workbook is asked for.
#include <cstdio>
#include <string>

#include "report/compare.h"
#include "report/modsym.h"
#include "report/report.h"
#include "report/trend.h"

namespace {

const RepStream* loaded = nullptr;

// An entry of the module; nullptr with a message when it cannot be had.
void* xlsxsym(const char* entry) {
    std::string why;
    void* sym = modsym("korvanta-xlsx.so", entry, "workbook writer", why);
    if (!sym) std::fprintf(stderr, "korvanta: the workbook writer cannot be loaded: %s\n", why.c_str());
    return sym;
}

int modbegin(FILE* out) {
    using Entry = const RepStream* (*)();
    auto entry = reinterpret_cast<Entry>(xlsxsym("kv_xlsxstream"));
    loaded = entry ? entry() : nullptr;
    return loaded ? loaded->begin(out) : -1;
}

int modone(const Report& rep, int index, FILE* out) { return loaded ? loaded->one(rep, index, out) : -1; }

int modend(FILE* out, int count) { return loaded ? loaded->end(out, count) : -1; }

}  // namespace

const RepStream xlsxmodstream = {modbegin, modone, modend};

int trendxlsxmod(const std::vector<Trend>& ts, FILE* out) {
    using Entry = int (*)(const std::vector<Trend>*, FILE*);
    auto entry = reinterpret_cast<Entry>(xlsxsym("kv_trendxlsx"));
    return entry ? entry(&ts, out) : -1;
}

int peerxlsxmod(const Peers& p, FILE* out) {
    using Entry = int (*)(const Peers*, FILE*);
    auto entry = reinterpret_cast<Entry>(xlsxsym("kv_peerxlsx"));
    return entry ? entry(&p, out) : -1;
}
