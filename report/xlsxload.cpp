// The workbook library, with the zip, zlib and crypto libraries it loads,
// costs a command's start-up more than the rest of a one-file report. So the
// workbook writer is a module of its own beside this program, loaded only
// when a workbook is asked for.
#include <cstdio>
#include <string>

#include <vector>

#include "report/compare.h"
#include "report/figfile.h"
#include "report/modapi.h"
#include "report/modsym.h"
#include "report/report.h"

namespace {

const KvXlsxModule* loaded = nullptr;
const char WHAT[] = "the workbook writer";

int modbegin(FILE* out) { return xlsxready() ? modstatus(loaded->begin(out), WHAT) : -1; }

int modone(const Report& rep, int index, FILE* out) {
    return loaded ? modstatus(loaded->one(&rep, index, out), WHAT) : -1;
}

int modend(FILE* out, int count) { return loaded ? modstatus(loaded->end(out, count), WHAT) : -1; }

}  // namespace

const RepStream xlsxmodstream = {modbegin, modone, modend};

bool xlsxready() {
    if (loaded) return true;
    std::string reason;
    loaded = static_cast<const KvXlsxModule*>(
        modload("korvanta-xlsx.so", "kv_xlsx_module", "workbook writer", sizeof(KvXlsxModule), reason));
    // The module computes nothing, but writes the figures' formulas by their numbers.
    std::vector<const char*> fields;
    for (const OwnFigure& f : loadedfigures())
        for (const std::string* s : {&f.key, &f.label, &f.formula, &f.unit, &f.direction}) fields.push_back(s->c_str());
    if (loaded && modstatus(loaded->own(fields.data(), (unsigned)(fields.size() / 5)), WHAT) != KVMOD_OK) {
        reason = "korvanta-xlsx.so does not take this program's own figures";
        loaded = nullptr;
    }
    unsigned print = 0;
    if (loaded && modstatus(loaded->figures(&print), WHAT) == KVMOD_OK && print != kvmodfigures()) {
        reason = "korvanta-xlsx.so has another table of figures than korvanta-cli";
        loaded = nullptr;
    }
    if (!loaded) std::fprintf(stderr, "korvanta: %s cannot be loaded: %s\n", WHAT, reason.c_str());
    return loaded != nullptr;
}

std::string xlsxmodwhy() { return loaded ? loaded->why() : ""; }

int peerxlsxmod(const Peers& p, FILE* out) { return xlsxready() ? modstatus(loaded->peers(&p, out), WHAT) : -1; }
