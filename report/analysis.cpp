// The further analysis for a report: the model's table of figures evaluated
// over the report's statements, and printed as spreadsheet formulas.
#include "report/analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/figures.h"
#include "model/model.h"
#include "report/report.h"

namespace {

const long double NaN = std::numeric_limits<long double>::quiet_NaN();

// One report's statements as the further figures read them: typed lines as
// read, totals as stored, a ratio computed afresh under the strict rule,
// and nothing of a period the file does not hold.
struct Further final : Values {
    long double line[27][3] = {}, total[13][3] = {};
    long double ratio[17][3] = {};  // computed in order: a ratio names only those above it
    const std::vector<std::array<long double, 3>>* figs = nullptr;  // the figures above, unrounded
    long double mult = 1;
    int periods = 1;
    int t = 0;

    long double value(const Ref& r) const override {
        int p = t + (r.when == When::prev ? 1 : 0);
        if (r.src == Src::factor) return mult;
        if (p >= periods) return NaN;
        switch (r.src) {
        case Src::line: return line[r.index][p];
        case Src::total: return total[r.index][p];
        case Src::ratio: return ratio[r.index][p];
        case Src::fig: return (*figs)[(size_t)r.index][(size_t)p];
        default: return NaN;
        }
    }
};

// The cells of slot t, through the caller's references.
struct FurtherCells final : Cells {
    const std::function<std::string(const std::string&, int)>& ref;
    int t;

    FurtherCells(const std::function<std::string(const std::string&, int)>& r, int slot) : ref(r), t(slot) {}
    std::string cell(const Ref& r) const override {
        int p = t + (r.when == When::prev ? 1 : 0);
        std::string c;
        switch (r.src) {
        case Src::line: c = ref(stmtline[r.index].name, p); break;
        case Src::total: c = ref(tottab[r.index].name, p); break;
        case Src::factor: c = ref("mult", p); break;
        case Src::fig: c = ref(figtable()[(size_t)r.index].key, p); break;
        case Src::ratio: return "(" + spreadsheet(ratiocode(r.index), FurtherCells(ref, p), true) + ")";
        default: return "NA()";
        }
        return c.find_first_of("+-*/,") == std::string::npos ? c : "(" + c + ")";
    }
};

// The names of the outputs' own keys: a line's or total's, a ratio's, a
// figure's.
struct KeyNames final : Cells {
    std::string cell(const Ref& r) const override {
        std::string n = r.src == Src::line    ? stmtline[r.index].name
                        : r.src == Src::total ? tottab[r.index].name
                        : r.src == Src::ratio ? ratiofig[r.index].key
                        : r.src == Src::fig   ? figtable()[(size_t)r.index].key
                                              : "annualising_factor";
        return r.when == When::prev ? "PREV(" + n + ")" : n;
    }
};

}  // namespace

std::string figexpression(int def) { return spreadsheet(figcode(def), KeyNames(), true); }

const std::string& ratioexpression(int k) {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 17; ++i) v.push_back(spreadsheet(ratiocode(i), KeyNames()));
        return v;
    }();
    return made[(size_t)k];
}

const std::vector<std::string>& ratiofrom(int k) {
    static const std::vector<std::vector<std::string>> made = [] {
        std::vector<std::vector<std::string>> v(17);
        for (int i = 0; i < 17; ++i)
            for (const Node& n : ratiocode(i)) {
                if (n.op != Node::REF) continue;
                const Ref& r = n.ref;
                std::string key = r.src == Src::line    ? stmtline[r.index].name
                                  : r.src == Src::total ? tottab[r.index].name
                                  : r.src == Src::ratio ? ratiofig[r.index].key
                                                        : "";
                auto& f = v[(size_t)i];
                if (!key.empty() && std::find(f.begin(), f.end(), key) == f.end()) f.push_back(key);
            }
        return v;
    }();
    return made[(size_t)k];
}

const char* ratiokey(int k) { return ratiofig[k].key; }

bool ratioheld(const Report& r, int k, int t) { return t < r.periods && r.ratios[k].held[t]; }

bool undefined(float v) { return std::isnan(v); }

std::string figshown(const FigDef& d, float v) {
    if (undefined(v)) return "n/a";
    switch (d.form) {
    case FIG_ZONE: return zonename(v);
    // In double precision: a share that single precision holds may be a
    // percentage beyond it.
    case FIG_SHARE: return trimmed(pctform((double)v * 100));
    case FIG_TIMES: return trimmed(decform(v));
    default: return trimmed(wholeform(v));
    }
}

std::string figshownin(const Report& r, size_t k, int t) {
    const FigDef& d = figtable()[k];
    float v = r.figures[k].value[t];
    if (d.form != FIG_OUTOF || undefined(v) || k == 0) return figshown(d, v);
    return figshown(d, v) + " of " + figshown(figtable()[k - 1], r.figures[k - 1].value[t]);
}

std::string changename(int slot) { return std::string(periodname[slot]) + " vs " + periodname[slot + 1]; }

int figslots(const FigDef& d, int periods) { return d.change ? periods - 1 : periods; }

void analyse(Report& out) {
    const std::vector<FigDef>& tb = figtable();
    Further in;
    in.periods = out.periods;
    in.mult = out.mult;
    for (const RepLine& l : out.lines)
        for (int t = 0; t < out.periods; ++t) {
            if (l.item >= 0) in.line[l.item][t] = l.read[t];
            else in.total[l.total][t] = l.value[t];
        }
    for (int k = 0; k < 17; ++k)
        for (int t = 0; t < 3; ++t) {
            in.t = t;
            in.ratio[k][t] = t < out.periods ? evaluate(ratiocode(k), in, true) : NaN;
            out.ratios[k].held[t] = !std::isnan(in.ratio[k][t]);
        }
    // A figure that names another takes it unrounded, as a spreadsheet's
    // cell does.
    std::vector<std::array<long double, 3>> figs(tb.size(), {NaN, NaN, NaN});
    in.figs = &figs;
    out.figures.assign(tb.size(), RepFigure{});
    for (size_t k = 0; k < tb.size(); ++k) {
        RepFigure& f = out.figures[k];
        f.def = (int)k;
        int n = figslots(tb[k], out.periods);
        for (int t = 0; t < 3; ++t) {
            in.t = t;
            long double v = t < n ? evaluate(figcode((int)k), in, true) : NaN;
            figs[k][(size_t)t] = v;
            // A zero is shown as 0, whatever the signs it came from, and so is
            // a value too small for single precision.
            float single = tofloat(v);
            f.value[t] = std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : single == 0 ? 0.0f : single;
        }
    }
}

std::string figformula(int def, int t, const std::function<std::string(const std::string&, int)>& ref) {
    std::string e = spreadsheet(figcode(def), FurtherCells(ref, t), true);
    if (figtable()[(size_t)def].form == FIG_ZONE) return zoneformula(e);
    return "IFERROR(" + e + ",\"\")";
}
