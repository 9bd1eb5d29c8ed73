// The trend as a workbook: a sheet per company, a row per figure and a
// column per period. The typed lines are numbers; every total, ratio,
// further figure, change and CAGR is a formula over the statement cells,
// printed from the program's own tables, with the program's figure as its
// cached result.
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/figures.h"
#include "model/model.h"
#include "report/analysis.h"
#include "report/anxlsx.h"
#include "report/report.h"
#include "report/trend.h"

namespace {

// Rows and columns here count from zero, as the library takes them, so column 2 is C and row 4
// shows as row 5. The sheet's cells and the references inside its formulas both come from these
// constants, so a move of one moves both.
constexpr int FIRST = 2;  // column C: the oldest period
constexpr int TOP = 4;    // the first figure's row; above it the heads, the kind and the factor
constexpr int KIND = 2, FACTOR = 3;

// Turns a zero-based column into its letters. There is no digit for zero in this numbering, hence
// the c - 1 in each step: 25 gives Z, while 26 becomes 27 after the increment and gives A twice,
// AA.
std::string col(int c) {
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), (char)('A' + (c - 1) % 26));
    return s;
}
// The row gains one because formula text counts rows from 1: at(4, 2) is C5.
std::string at(int row, int c) { return col(c) + std::to_string(row + 1); }

// Resolves the operands of a formula to cell references in one company's sheet. It keeps a
// reference to the trend, which must outlive it, and depends on c: the caller sets c to the
// period's column before any formula is printed.
struct Sheet final : Cells {
    const Trend& t;
    std::unordered_map<std::string, int> row;  // a figure's key: its row
    int c = FIRST;                             // the period's column
    std::unordered_set<std::string> flows;     // figures held only where the period before is
    explicit Sheet(const Trend& tr) : t(tr) {
        for (size_t i = 0; i < t.rows.size(); ++i) row.emplace(t.rows[i].key, TOP + (int)i);
        for (const FigDef& d : figtable())
            if (d.change) flows.insert(d.key);
    }
    // The cell of a figure p periods before the current column. Where there is no such cell the
    // answer is NA(), an error value that spreads through the arithmetic, so an enclosing IFERROR
    // turns the result into an empty cell instead of a wrong number.
    std::string keycell(const std::string& key, int p) const {
        if (c - p < FIRST) return "NA()";
        // A flow needs the period before: the oldest column holds none.
        if (c - p == FIRST && flows.count(key)) return "NA()";
        if (key == "mult") return at(FACTOR, c - p);
        auto it = row.find(key);
        return it == row.end() ? "NA()" : at(it->second, c - p);
    }
    std::string cell(const Ref& r) const override {
        switch (r.src) {
        case Src::line: return keycell(stmtline[r.index].name, 0);
        case Src::total: return keycell(tottab[r.index].name, 0);
        case Src::ratio: return keycell(ratiofig[r.index].key, 0);
        case Src::factor: return at(FACTOR, c);
        case Src::kind: return at(KIND, c);
        default: return "0";
        }
    }
};

bool company(lxw_workbook* wb, const FigFormats& f, const Trend& t, int index) {
    std::string name = index ? "Trend " + std::to_string(index + 1) : "Trend";
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    if (!ws) return false;
    Sheet s(t);
    bool ok = true;
    // Keeps the first failure: once ok is false no later success sets it back.
    auto check = [&](lxw_error e) { ok = ok && e == LXW_NO_ERROR; };
    int n = t.periods, growth = FIRST + n;
    check(worksheet_write_string(ws, 0, 0, systext(t.path).c_str(), f.head));
    check(worksheet_write_string(ws, 1, 0, "Figure", f.head));
    check(worksheet_write_string(ws, 1, 1, "Key", f.head));
    check(worksheet_write_string(ws, KIND, 0, "Kind of period", nullptr));
    check(worksheet_write_string(ws, FACTOR, 0, "Annualising factor", nullptr));
    const char kind[2] = {t.kind, 0};
    for (int i = 0; i < n; ++i) {
        s.c = FIRST + i;
        check(worksheet_write_string(ws, 1, (lxw_col_t)s.c, systext(t.labels[(size_t)i]).c_str(), f.head));
        check(worksheet_write_string(ws, KIND, (lxw_col_t)s.c, kind, nullptr));
        check(worksheet_write_formula_num(ws, FACTOR, (lxw_col_t)s.c, ("=" + spreadsheet(factorcode(), s)).c_str(),
                                          nullptr, kindfactor(t.kind)));
    }
    const char* heads[3] = {"CAGR", "CAGR 3y", "CAGR 5y"};
    for (int g = 0; g < 3; ++g) check(worksheet_write_string(ws, 1, (lxw_col_t)(growth + g), heads[g], f.head));
    // Periods in a year, used to turn counts of periods into years for the CAGR.
    int py = t.kind == 'Q' ? 4 : t.kind == 'M' ? 12 : 1;
    // The change block starts below the figures after one blank row. With 10 figures in rows 4 to
    // 13, its heading is row 15 and its first line row 16.
    int change = TOP + (int)t.rows.size() + 1;
    check(worksheet_write_string(ws, (lxw_row_t)change++, 0, "CHANGE FROM THE PERIOD BEFORE", f.head));
    for (size_t i = 0; i < t.rows.size() && ok; ++i) {
        const TrendRow& r = t.rows[i];
        auto y = (lxw_row_t)(TOP + i);
        check(worksheet_write_string(ws, y, 0, r.label.c_str(), nullptr));
        check(worksheet_write_string(ws, y, 1, r.key.c_str(), nullptr));
        // The row's key decides how its cells are written: a statement line as a number, a total
        // from its signed terms, and what is left as a ratio or a further figure.
        int line = -1, total = -1;
        for (int k = 0; k < 27; ++k)
            if (r.key == stmtline[k].name) line = k;
        for (int k = 0; k < 13; ++k)
            if (r.key == tottab[k].name) total = k;
        for (int p = 0; p < n; ++p) {
            s.c = FIRST + p;
            auto x = (lxw_col_t)s.c;
            float v = r.v[(size_t)p];
            if (line >= 0) {
                check(worksheet_write_number(ws, y, x, v, f.whole));
                continue;
            }
            std::string fm;
            if (total >= 0) {
                const TotDef& d = tottab[total];
                for (int k = 0; k < d.nterms; ++k) {
                    const TotTerm& term = d.terms[k];
                    // A leading plus is left out but a leading minus is kept, so terms +, +, -
                    // print as C5+C6-C7.
                    fm += term.sign < 0 ? "-" : k ? "+" : "";
                    fm += term.ref >= TOTREF ? s.keycell(tottab[term.ref - TOTREF].name, 0)
                                             : s.keycell(stmtline[term.ref].name, 0);
                }
                check(worksheet_write_formula_num(ws, y, x, ("=" + fm).c_str(), f.whole, v));
                continue;
            }
            if (r.ratio >= 0) {
                // The strict rule: a zero divisor is an empty cell, not 0.
                fm = "=IFERROR(" + spreadsheet(ratiocode(r.ratio), s, true) + ",\"\")";
                lxw_format* form = ratwhole(r.ratio) ? f.whole : f.dec;
                // NaN has no numeric form in a cell, so the cached result is then empty text, the
                // same as the formula's own fallback.
                check(std::isnan(v) ? worksheet_write_formula_str(ws, y, x, fm.c_str(), form, "")
                                    : worksheet_write_formula_num(ws, y, x, fm.c_str(), form, v));
                continue;
            }
            // A change has nothing to compare with in the oldest period, so that cell stays
            // unwritten.
            if (p == 0 && figtable()[(size_t)r.def].change) continue;
            auto ref = [&](const std::string& key, int back) { return s.keycell(key, back); };
            check(figcell(f, ws, (int)y, s.c, figtable()[(size_t)r.def], v, figformula(r.def, 0, ref), false));
        }
        if (!r.amount()) continue;
        std::string last = at((int)y, FIRST + n - 1);
        // How far into the periods each CAGR starts; a negative start means too short a history
        // and is skipped below. With 13 quarters the three-year start is 12 - 12 = 0 and the
        // five-year start is -8.
        int from[3] = {0, n - 1 - 3 * py, n - 1 - 5 * py};
        double years[3] = {(double)(n - 1) / py, 3, 5};
        float want[3] = {r.cagr, r.cagr3, r.cagr5};
        for (int g = 0; g < 3; ++g) {
            if (from[g] < 0 || n < 2) continue;
            std::string first = at((int)y, FIRST + from[g]);
            char yrs[32];
            // Seventeen digits carry a double exactly, so a span such as 11 / 4 = 2.75 years
            // reaches the formula unrounded.
            std::snprintf(yrs, sizeof yrs, "%.17g", years[g]);
            // Growth is defined only between two nonzero ends of the same sign. From 100 to 121
            // over 2 years gives 1.21^(1/2)-1, or 10%; from -100 to 121 gives an empty cell.
            std::string fm = "=IFERROR(IF(AND(" + first + "<>0," + last + "<>0,SIGN(" + first + ")=SIGN(" + last +
                             ")),(" + last + "/" + first + ")^(1/" + yrs + ")-1,\"\"),\"\")";
            auto x = (lxw_col_t)(growth + g);
            check(std::isnan(want[g]) ? worksheet_write_formula_str(ws, y, x, fm.c_str(), f.pct, "")
                                      : worksheet_write_formula_num(ws, y, x, fm.c_str(), f.pct, want[g]));
        }
        // This counter moves only for amounts, so the change rows are packed together and do not
        // line up with the figures' rows.
        auto cy = (lxw_row_t)change++;
        check(worksheet_write_string(ws, cy, 0, r.label.c_str(), nullptr));
        check(worksheet_write_string(ws, cy, 1, r.key.c_str(), nullptr));
        for (int p = 1; p < n; ++p) {
            // Subtracting a cell that holds empty text is an error in a spreadsheet, which IFERROR
            // turns back into an empty cell.
            std::string fm = "=IFERROR(" + at((int)y, FIRST + p) + "-" + at((int)y, FIRST + p - 1) + ",\"\")";
            float v = r.change[(size_t)p];
            auto x = (lxw_col_t)(FIRST + p);
            check(std::isnan(v) ? worksheet_write_formula_str(ws, cy, x, fm.c_str(), f.whole, "")
                                : worksheet_write_formula_num(ws, cy, x, fm.c_str(), f.whole, v));
        }
    }
    check(worksheet_set_column(ws, 0, 0, 40, nullptr));
    worksheet_freeze_panes(ws, TOP, FIRST);
    return ok;
}

}  // namespace

int trendxlsx(const std::vector<Trend>& ts, FILE* out) {
    return xlsxvia(
        [&](const char* path, char* tmpdir) {
            lxw_workbook_options opt = {};
            opt.tmpdir = tmpdir;
            xlsxheadroom();
            lxw_workbook* wb = workbook_new_opt(path, &opt);
            if (!wb) return false;
            FigFormats f = figformats(wb);
            bool ok = true;
            // The first sheet that fails ends the loop.
            for (size_t i = 0; i < ts.size() && ok; ++i) ok = company(wb, f, ts[i], (int)i);
            xlsxheadroom();
            // The close stands before ok on purpose: it also frees the workbook, and with ok first
            // a failed sheet would skip it.
            return workbook_close(wb) == LXW_NO_ERROR && ok;
        },
        out);
}
