// The entry of the workbook module (report/modapi.h), the one symbol it
// exports. The module holds its own model; the host lends it its record of
// the files an ending signal removes.
#include <string>
#include <vector>

#include "model/further.h"
#include "report/anxlsx.h"
#include "report/compare.h"
#include "report/modapi.h"
#include "report/report.h"
#include "report/scratch.h"

namespace {

const KvHost* host = nullptr;

int begin(FILE* out) {
    return kvmodguard([&] { return xlsxstream.begin(out); });
}
int one(const Report* rep, int index, FILE* out) {
    return kvmodguard([&] { return xlsxstream.one(*rep, index, out); });
}
int end(FILE* out, int count) {
    return kvmodguard([&] { return xlsxstream.end(out, count); });
}
int peers(const Peers* p, FILE* out) {
    return kvmodguard([&] { return peerxlsx(*p, out); });
}
const char* why() { return xlsxwhy(); }
int own(const char* const* fields, unsigned count) {
    return kvmodguard([&] {
        std::vector<OwnFigure> figs;
        for (unsigned i = 0; i < count; ++i) {
            const char* const* f = fields + 5 * (size_t)i;
            figs.push_back({f[0], f[1], f[2], f[3], f[4], 0});
        }
        std::string none;
        return ownfigures(figs, "", none) ? KVMOD_OK : KVMOD_FAILED;
    });
}
int figures(unsigned* print) {
    return kvmodguard([&] {
        *print = kvmodfigures();
        return KVMOD_OK;
    });
}

const KvXlsxModule table = {kvmodhead(sizeof(KvXlsxModule)), begin, one, end, peers, why, own, figures};

}  // namespace

void scratch_keep(const char* path) { host->scratch_keep(path); }
void scratch_drop(const char* path) { host->scratch_drop(path); }

extern "C" __attribute__((visibility("default"))) const void* kv_xlsx_module(const KvHost* h) {
    host = h;
    return &table;
}
