// One data file read and computed into a Report, through the program's own
// reader and computations. The program-wide data are the working space.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/figures.h"
#include "model/findata.h"
#include "model/model.h"
#include "report/report.h"

namespace {

std::string rtrim(const char* s) {
    std::string t = s;
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// The 27 lines (0..26) and 13 totals (27..39) in the screens' order.
const int* screenorder() {
    static int order[40];
    static bool made = false;
    if (!made) {
        auto at = [](int k) {
            return k < 27 ? stmtline[k].screen * 100 + stmtline[k].row
                          : tottab[k - 27].screen * 100 + tottab[k - 27].row;
        };
        for (int k = 0; k < 40; ++k) order[k] = k;
        std::stable_sort(order, order + 40, [&](int a, int b) { return at(a) < at(b); });
        made = true;
    }
    return order;
}

// The outputs' names of the projection's rows.
const char* growkey(int row) { return row >= 0 && row < GR_USED ? growrow[row].key : ""; }

}  // namespace

std::string inputpath(const char* name, bool growth) {
    std::string n = name;
    if (n.size() > 4 || n.find('/') != std::string::npos) return n;
    size_t lead = n.find_first_not_of(' ');
    n.erase(0, lead == std::string::npos ? n.size() : lead);
    n.resize(4, ' ');
    return datafilename(n.c_str(), growth);
}

namespace {

// The file a name reads, or false with the reason for a data file's name
// the file system must not be given.
bool named(const char* name, bool growth, std::string& shown, std::string& why) {
    shown = inputpath(name, growth);
    std::string n = name;
    if (n.size() <= 4 && n.find('/') == std::string::npos && !fileok(shown.c_str())) {
        why = systext(shown) + ": not a usable file name";
        return false;
    }
    return true;
}

}  // namespace

bool readfile(const char* name, bool growth, std::string& shown, std::string& why) {
    if (!named(name, growth, shown, why)) return false;
    const char* r = growth ? gopneedsat(shown.c_str()) : opneedsat(shown.c_str());
    if (!r) return true;
    why = systext(shown) + ": " + r;
    return false;
}

bool buildreport(const char* name, const char* gname, Report& out, std::string& why) {
    app_reset();
    out.lines.clear();
    out.growlines.clear();
    out.name = name;
    out.path.clear();
    FinData fin;
    if (!named(name, false, out.path, why)) return false;
    if (const char* r = finread(out.path.c_str(), fin)) {
        why = systext(out.path) + ": " + r;
        return false;
    }
    std::string facts = factspath(out.path);
    if (!factsread(facts, out.facts, why)) {
        why = systext(facts) + ": " + why;
        return false;
    }
    return reportdata(fin, gname, out, why);
}

bool reportdata(const FinData& fin, const char* gname, Report& out, std::string& why) {
    finuse(fin);
    float ratio[17][3];
    calcrat(ratio);

    if (gname) {
        std::string gshown;
        if (!readfile(gname, true, gshown, why)) return false;
        growfill();
        out.growsrc = gshown;
    } else {
        fromfin();
        out.growsrc = "statements";
    }
    grproj();

    out.periods = periods();
    out.kind = kindof(report[0]);
    out.mult = mult;
    out.lines.resize(40);
    for (int i = 0; i < 40; ++i) {
        int k = screenorder()[i];
        RepLine& l = out.lines[i];
        if (k < 27) {
            l = RepLine{stmtline[k].label, stmtline[k].screen, stmtline[k].row, k, -1, {}, {}};
            l.key = stmtline[k].name;
            for (int t = 0; t < out.periods; ++t) {
                l.typed[t] = fin.text[k][t];
                l.text[t] = rtrim(fin.text[k][t].c_str());
                l.read[t] = fin.num[k][t];
                l.value[t] = tofloat(l.read[t]);
            }
        } else {
            const TotDef& d = tottab[k - 27];
            l = RepLine{d.label, d.screen, d.row, -1, k - 27, {}, {}};
            l.key = d.name;
            for (int t = 0; t < out.periods; ++t) l.value[t] = d.v->v[t];
        }
    }
    out.sinttyped = fin.sint;
    out.linttyped = fin.lint;
    out.sint = rtrim(fin.sint.c_str());
    out.lint = rtrim(fin.lint.c_str());
    out.sintread = fin.sintnum;
    out.lintread = fin.lintnum;
    out.sintv = tofloat(out.sintread);
    out.lintv = tofloat(out.lintread);
    for (int k = 0; k < 17; ++k) {
        RepRatio& r = out.ratios[k];
        r.label = ratlabel[k];
        r.group = ratgroup(k);
        r.whole = ratwhole(k);
        r.row = ratrow[k];
        r.key = ratiofig[k].key;
        r.unit = ratiofig[k].unit;
        for (int t = 0; t < 3; ++t) r.value[t] = ratio[k][t];
    }
    std::memcpy(out.grow, grow, sizeof grow);
    out.growlines.reserve(38);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 19; ++i) {
            const GLine& g = grline[s][i];
            out.growlines.push_back({glabel[19 * s + i], s, g.row, g.form, growkey(g.row),
                                     g.row < 0       ? ""
                                     : g.form == '%' ? "percent"
                                     : g.form == 2   ? "times"
                                                     : "amount"});
        }
    analyse(out);
    return true;
}

std::string periodhead(const Report& r, int t) {
    const std::vector<std::string>& l = r.facts.period_labels;
    return t >= 0 && (size_t)t < l.size() && !l[(size_t)t].empty() ? l[(size_t)t] : periodname[t];
}

std::string changehead(const Report& r, int slot) { return periodhead(r, slot) + " vs " + periodhead(r, slot + 1); }

std::string factshead(const Report& r) {
    const Facts& f = r.facts;
    std::string unit = scaleunit(f.scale), in = f.currency;
    if (!unit.empty()) in += (in.empty() ? "" : ", ") + unit;
    if (f.company.empty()) return in;
    return f.company + (in.empty() ? "" : " (" + in + ")");
}

const RepLine& repline(const Report& r, const char* key) {
    for (const RepLine& l : r.lines)
        if (std::strcmp(l.key, key) == 0) return l;
    std::abort();  // every report holds every line and total
}
