// The interface between korvanta-cli and its modules (the workbook writer,
// import): each module exports one C entry that returns a table of its
// functions, headed by the interface version and the sizes of the
// structures that cross; the host refuses a module whose head differs from
// its own. Every function of a table catches whatever is thrown and returns
// a status, so no exception crosses; the host lends the module the few of
// its own functions it needs in a table too. What crosses is C: FILE*,
// strings, and a report or a comparison by const pointer, read only (nothing
// allocated on one side is freed on the other).
#pragma once
#include <cstdio>
#include <new>

#include <string>

#include "model/further.h"
#include "report/compare.h"
#include "report/report.h"

// One more whenever a table, the host's table or a structure that crosses
// changes its meaning (the sizes catch most changes of layout).
constexpr unsigned KVMOD_VERSION = 1;

// What a module's function returns besides its own result.
enum {
    KVMOD_OK = 0,
    KVMOD_FAILED = -1,  // the writer failed; why() may say why
    KVMOD_NOMEM = -2,   // a shortage of memory, which the host treats as its own
    KVMOD_ERROR = -3,   // anything else thrown inside the module
};

// The head of every module's table; version stays the first field in every
// version to come.
struct KvModHead {
    unsigned version;  // KVMOD_VERSION the module was built with
    unsigned table;    // sizeof its table
    unsigned report, repline, repratio, repgrowline, repfigure, peers, peerrow;
};
constexpr KvModHead kvmodhead(unsigned table) {
    return {KVMOD_VERSION,     table,         sizeof(Report), sizeof(RepLine), sizeof(RepRatio), sizeof(RepGrowLine),
            sizeof(RepFigure), sizeof(Peers), sizeof(PeerRow)};
}

// What the host lends a module.
struct KvHost {
    unsigned version;  // KVMOD_VERSION
    // The host's record of the files an ending signal removes (scratch.h).
    void (*scratch_keep)(const char* path);
    void (*scratch_drop)(const char* path);
};

// korvanta-xlsx.so: kv_xlsx_module. The writer's steps (RepStream's, with
// a status), the comparison's workbook, and why the last workbook failed.
struct KvXlsxModule {
    KvModHead head;
    int (*begin)(FILE* out);
    int (*one)(const Report* rep, int index, FILE* out);
    int (*end)(FILE* out, int count);
    int (*peers)(const Peers* p, FILE* out);
    const char* (*why)();
    // Adds the host's own figures to the module's table, before any other
    // call: fields holds key, label, formula, unit and direction of each.
    int (*own)(const char* const* fields, unsigned count);
    // Sets *print to kvmodfigures() of the module, whose figures a report
    // indexes by number: the host refuses a module of another table.
    int (*figures)(unsigned* print);
};

// korvanta-import.so: kv_import_module. run sets *code to import's exit
// code (or IMPORT_HELP); help writes its options.
struct KvImportModule {
    KvModHead head;
    int (*run)(int argc, char** argv, int* code);
    int (*help)(FILE* f);
};

// The table of figures (its keys and formulas, in order) as a number.
inline unsigned kvmodfigures() {
    unsigned h = 2166136261u;  // FNV-1a
    for (const FigDef& d : figtable())
        for (const std::string* s : {&d.key, &d.expr})
            for (size_t i = 0; i <= s->size(); ++i) h = (h ^ (unsigned char)s->c_str()[i]) * 16777619u;
    return h;
}

// The entries' type; the host is kept for the module's later calls.
extern "C" {
typedef const void* KvModEntry(const KvHost* host);
}

// Runs f() inside a module's function: a status, never an exception.
template <class F>
int kvmodguard(F f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return KVMOD_NOMEM;
    } catch (...) {
        return KVMOD_ERROR;
    }
}
