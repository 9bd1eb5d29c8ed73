// A company's periods, merged from its files, and each period's figures by
// the report's own computation: the period put in the data file's present
// year with the two before it behind, so that a figure of the period
// before takes the history's.
#include "report/trend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/figures.h"
#include "model/model.h"
#include "report/report.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

// Merges add into into by label, refusing a period of other figures.
bool mergeperiods(std::vector<HistPeriod>& into, const std::vector<HistPeriod>& add, const std::string& intoname,
                  const std::string& addname, std::string& why) {
    size_t clash = 0;
    if (histmerge(into, add, false, &clash)) return true;
    const HistPeriod& p = add[clash];
    const HistPeriod& q =
        *std::find_if(into.begin(), into.end(), [&](const HistPeriod& x) { return x.label == p.label; });
    int k = histdiff(q, p);
    why = "period \"" + systext(p.label) + "\": " + stmtline[k].label + " is " + numtext(amount(q.t[k])) + " in " +
          systext(intoname) + ", " + numtext(amount(p.t[k])) + " in " + systext(addname);
    return false;
}

long indexof(const std::vector<HistPeriod>& ps, const std::string& label) {
    for (size_t i = 0; i < ps.size(); ++i)
        if (ps[i].label == label) return (long)i;
    return -1;
}

// The shortest text of at most 9 characters for a sum of typed figures.
void sumtext(char out[10], double v) {
    for (int digits = 17; digits > 0; --digits) {
        char b[40];
        std::snprintf(b, sizeof b, "%.*g", digits, v);
        tightexp(b);
        if (std::strlen(b) <= 9) {
            std::strcpy(out, b);
            return;
        }
    }
    std::strcpy(out, v < 0 ? "-1e39" : "1e39");
}

// The last twelve months ending with period end: its balances, and the
// flows (the income statement's lines) of the n periods to it summed.
HistPeriod trailing(const std::vector<HistPeriod>& ps, long end, int n) {
    HistPeriod p = ps[(size_t)end];
    p.label = "TTM";
    for (int k = 0; k < 27; ++k) {
        if (stmtline[k].screen != 2) continue;
        double sum = 0;
        for (long i = end - n + 1; i <= end; ++i) sum += amount(ps[(size_t)i].t[k]);
        sumtext(p.t[k], sum);
    }
    return p;
}

// The report of up to three periods (newest first) as a data file would
// hold them.
void compute(const Company& c, const HistPeriod* const* per, int n, char kind, Report& r) {
    app_reset();
    FinData fin;
    fin.re = std::string(1, (char)('0' + n));
    fin.kind = std::string(1, kind);
    fin.periods = n;
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 27; ++k) {
            fin.text[k][t] = std::string(per[t]->t[k], strnlen(per[t]->t[k], 10));
            fin.num[k][t] = amount(fin.text[k][t].c_str());
        }
    fin.sint = c.sint;
    fin.lint = c.lint;
    fin.sintnum = amount(c.sint.c_str());
    fin.lintnum = amount(c.lint.c_str());
    r.growlines.clear();
    std::string why;
    reportdata(fin, nullptr, r, why);  // reads no file: it does not fail
}

void rowsof(const Report& r, Trend& out) {
    out.rows.clear();
    for (const RepLine& l : r.lines) {
        TrendRow row;
        row.key = l.key;
        row.label = trimmed(l.label);
        row.group = screenname[l.screen];
        out.rows.push_back(row);
    }
    for (int k = 0; k < 17; ++k) {
        TrendRow row;
        row.key = r.ratios[k].key;
        row.label = r.ratios[k].label;
        row.group = r.ratios[k].group;
        row.unit = r.ratios[k].unit;
        row.ratio = k;
        out.rows.push_back(row);
    }
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size(); ++k) {
        TrendRow row;
        row.key = tb[k].key;
        row.label = tb[k].label;
        row.group = tb[k].section;
        row.unit = tb[k].unit;
        row.def = (int)k;
        out.rows.push_back(row);
    }
}

// Period t of r as column at of every row.
void column(const Report& r, int t, Trend& out, size_t at) {
    size_t i = 0;
    for (TrendRow& row : out.rows) row.v.resize(std::max(row.v.size(), at + 1), NaN);
    for (const RepLine& l : r.lines) out.rows[i++].v[at] = l.value[t];
    for (int k = 0; k < 17; ++k) out.rows[i++].v[at] = r.ratios[k].held[t] ? r.ratios[k].value[t] : NaN;
    for (const RepFigure& f : r.figures)
        out.rows[i++].v[at] = figslots(figtable()[(size_t)f.def], r.periods) > t ? f.value[t] : NaN;
}

int peryear(char kind) { return kind == 'Q' ? 4 : kind == 'M' ? 12 : 1; }

}  // namespace

bool loadcompany(const char* name, Company& c, std::string& why) {
    c = Company{};
    c.name = name;
    app_reset();
    if (!readfile(name, false, c.path, why)) return false;
    takesetup();
    int n = periods();
    c.kind = kindof(report[0]);
    c.sint = sint;
    c.lint = lint;
    std::string hp = histpath(c.path);
    c.inputs = {c.path, hp};
    History h;
    if (!histread(hp, h, why)) return false;
    Facts facts;
    if (!factsread(factspath(c.path), facts, why)) return false;
    std::vector<HistPeriod> data;
    for (int t = n - 1; t >= 0; --t) {
        HistPeriod p{datalabel(facts, h, t)};
        for (int k = 0; k < 27; ++k) std::memcpy(p.t[k], fileorder[k]->t[t], 10);
        if (indexof(data, p.label) >= 0) {
            why = systext(hp) + ": the data file's periods have one label, \"" + systext(p.label) + "\"";
            return false;
        }
        data.push_back(p);
    }
    c.present = data.back().label;
    c.periods = std::move(h.periods);
    return mergeperiods(c.periods, data, hp, c.path, why);
}

bool mergecompany(Company& c, const Company& more, std::string& why) {
    if (c.kind != more.kind) {
        why =
            systext(more.path) + ": " + kindname(more.kind) + " periods, " + systext(c.path) + ": " + kindname(c.kind);
        return false;
    }
    if (!mergeperiods(c.periods, more.periods, c.path, more.path, why)) return false;
    c.inputs.insert(c.inputs.end(), more.inputs.begin(), more.inputs.end());
    if (indexof(c.periods, more.present) > indexof(c.periods, c.present)) c.present = more.present;
    return true;
}

bool periodreport(const Company& c, const std::string& label, Report& r) {
    long i = indexof(c.periods, label);
    if (i < 0) return false;
    const HistPeriod* per[3];
    int m = 0;
    for (; m < 3 && i - m >= 0; ++m) per[m] = &c.periods[(size_t)(i - m)];
    compute(c, per, m, c.kind, r);
    r.name = c.name;
    r.path = c.path;
    return true;
}

float cagrof(const std::vector<float>& v, int from, int to, double years) {
    if (from < 0 || to >= (int)v.size() || years <= 0) return NaN;
    double a = v[(size_t)from], b = v[(size_t)to];
    if (!std::isfinite(a) || !std::isfinite(b) || a == 0 || b == 0 || (a < 0) != (b < 0)) return NaN;
    return (float)(std::pow(b / a, 1 / years) - 1);
}

void buildtrend(const Company& c, Trend& out) {
    out = Trend{};
    out.name = c.name;
    out.path = c.path;
    out.kind = c.kind;
    const std::vector<HistPeriod>& ps = c.periods;
    int n = (int)ps.size();
    out.periods = n;
    out.present = (int)indexof(ps, c.present);
    Report r;
    // A report's present year alone is whole: a figure that looks back at
    // a figure that itself looks back (the Piotroski signals) needs both
    // periods behind it. One report per period.
    for (int i = n - 1; i >= 0; --i) {
        const HistPeriod* per[3];
        int m = 0;
        for (; m < 3 && i - m >= 0; ++m) per[m] = &ps[(size_t)(i - m)];
        compute(c, per, m, c.kind, r);
        if (out.rows.empty()) rowsof(r, out);
        column(r, 0, out, (size_t)i);
    }
    for (const HistPeriod& p : ps) out.labels.push_back(p.label);
    int py = peryear(c.kind);
    if (py > 1 && n >= py) {
        // A year's flows against the year before's where the history has both.
        HistPeriod now = trailing(ps, n - 1, py), before;
        const HistPeriod* per[2] = {&now, &before};
        if (n >= 2 * py) before = trailing(ps, n - 1 - py, py);
        compute(c, per, n >= 2 * py ? 2 : 1, 'A', r);
        column(r, 0, out, (size_t)n);
        out.labels.push_back("TTM");
        out.ttm = true;
    }
    for (TrendRow& row : out.rows) {
        if (!row.amount()) {
            row.cagr = row.cagr3 = row.cagr5 = NaN;
            continue;
        }
        row.change.assign((size_t)n, NaN);
        for (int i = 1; i < n; ++i)
            row.change[(size_t)i] = tofloat((long double)row.v[(size_t)i] - row.v[(size_t)i - 1]);
        row.cagr = cagrof(row.v, 0, n - 1, (double)(n - 1) / py);
        row.cagr3 = cagrof(row.v, n - 1 - 3 * py, n - 1, 3);
        row.cagr5 = cagrof(row.v, n - 1 - 5 * py, n - 1, 5);
    }
}
