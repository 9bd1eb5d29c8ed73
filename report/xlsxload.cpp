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
int (*peers)(const Peers*, FILE*) = nullptr;
int (*trends)(const std::vector<Trend>*, FILE*) = nullptr;
const char* (*why)() = nullptr;

int modbegin(FILE* out) { return xlsxready() ? loaded->begin(out) : -1; }

int modone(const Report& rep, int index, FILE* out) { return loaded ? loaded->one(rep, index, out) : -1; }

int modend(FILE* out, int count) { return loaded ? loaded->end(out, count) : -1; }

}  // namespace

const RepStream xlsxmodstream = {modbegin, modone, modend};

bool xlsxready() {
    if (loaded) return true;
    std::string reason;
    void* stream = modsym("korvanta-xlsx.so", "kv_xlsxstream", "workbook writer", reason);
    void* compare = stream ? modsym("korvanta-xlsx.so", "kv_peerxlsx", "workbook writer", reason) : nullptr;
    void* trend = compare ? modsym("korvanta-xlsx.so", "kv_trendxlsx", "workbook writer", reason) : nullptr;
    void* whyentry = trend ? modsym("korvanta-xlsx.so", "kv_xlsxwhy", "workbook writer", reason) : nullptr;
    if (!whyentry) {
        std::fprintf(stderr, "korvanta: the workbook writer cannot be loaded: %s\n", reason.c_str());
        return false;
    }
    loaded = reinterpret_cast<const RepStream* (*)()>(stream)();
    peers = reinterpret_cast<int (*)(const Peers*, FILE*)>(compare);
    trends = reinterpret_cast<int (*)(const std::vector<Trend>*, FILE*)>(trend);
    why = reinterpret_cast<const char* (*)()>(whyentry);
    return loaded != nullptr;
}

std::string xlsxmodwhy() { return why ? why() : ""; }

int peerxlsxmod(const Peers& p, FILE* out) { return xlsxready() ? peers(&p, out) : -1; }

int trendxlsxmod(const std::vector<Trend>& ts, FILE* out) { return xlsxready() ? trends(&ts, out) : -1; }
