// The further analysis in the workbook: each figure's formula printed from
// the one table, so the sheet recalculates what the reports show.
#include "report/anxlsx.h"

#include <xlsxwriter.h>

#include <cmath>
#include <vector>

#include "report/analysis.h"
#include "report/report.h"

namespace {

constexpr int FIRSTCOL = 1;
constexpr const char* UNDEFINED = "undefined: a zero divisor or a period the file does not hold";

// The rows of every line and total carry their formula as a note on their
// heading, not one a row: a workbook of many files holds thousands.
std::string familynote(const std::string& section) {
    if (section == figsections[figcommon])
        return "Each balance-sheet line and total / TOTAL ASSETS; each income-statement line / Sales. An empty cell is "
               "undefined: a zero divisor or a period the file does not hold.";
    if (section == figsections[figchange])
        return "Each line and total: this period's less the period before's, and that / the size of the period "
               "before's. An empty cell is undefined: a zero divisor or a period the file does not hold.";
    return "";
}

std::string cellname(int row, int col) {
    std::string s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), (char)('A' + (c - 1) % 26));
    return s + std::to_string(row + 1);
}

}  // namespace

FigFormats figformats(lxw_workbook* wb) {
    FigFormats f;
    f.head = workbook_add_format(wb);
    format_set_bold(f.head);
    format_set_bottom(f.head, LXW_BORDER_THIN);
    f.whole = workbook_add_format(wb);
    format_set_num_format(f.whole, "#,##0");
    f.dec = workbook_add_format(wb);
    format_set_num_format(f.dec, "#,##0.00");
    f.pct = workbook_add_format(wb);
    format_set_num_format(f.pct, "0.00%");
    return f;
}

std::string fighead(const FigDef& d) {
    std::string from;
    for (const std::string& s : d.from) from += (from.empty() ? "" : ", ") + s;
    std::string s = d.words + "\nfrom " + from;
    if (d.change) s += "\nIn a period's row, that period against the one before it; none in the earliest.";
    return s + "\nAn empty cell is " + UNDEFINED + ".";
}

std::string figheadlabel(const FigDef& d) {
    if (d.section == figsections[figcommon]) return d.label + ", common-size";
    if (d.section == figsections[figchange]) {
        const std::string share = " (share)";
        if (d.label.ends_with(share)) return d.label.substr(0, d.label.size() - share.size()) + ", change" + share;
        return d.label + ", change";
    }
    // A figure shown again under another heading is told apart by it.
    for (const FigDef& e : figtable()) {
        if (&e == &d) break;
        if (e.label == d.label) return d.label + " (" + d.section + ")";
    }
    return d.label;
}

lxw_error figcell(const FigFormats& f, lxw_worksheet* ws, int row, int col, const FigDef& d, float v,
                  const std::string& formula, bool note) {
    lxw_format* fmt = d.form == FIG_SHARE   ? f.pct
                      : d.form == FIG_TIMES ? f.dec
                      : d.form == FIG_ZONE  ? nullptr
                                            : f.whole;
    std::string fm = "=" + formula;
    auto y = (lxw_row_t)row;
    auto x = (lxw_col_t)col;
    if (!undefined(v) && d.form == FIG_ZONE) return worksheet_write_formula_str(ws, y, x, fm.c_str(), fmt, zonename(v));
    if (!undefined(v)) return worksheet_write_formula_num(ws, y, x, fm.c_str(), fmt, std::isfinite(v) ? v : 0);
    lxw_error e = worksheet_write_formula_str(ws, y, x, fm.c_str(), fmt, "");
    return e == LXW_NO_ERROR && note ? worksheet_write_comment(ws, y, x, UNDEFINED) : e;
}

bool figsheet(const FigFormats& f, lxw_worksheet* ws, const Report& r,
              const std::function<std::string(const std::string&, int)>& ref, int* last) {
    const std::vector<FigDef>& tb = figtable();
    // Rows first, so that a figure can name one above it.
    std::vector<int> row(tb.size());
    int y = 1;
    std::string sec;
    for (size_t k = 0; k < tb.size(); ++k) {
        if (tb[k].section != sec) {
            sec = tb[k].section;
            y += 2;  // a blank row, then the heading
        }
        row[k] = y++;
    }
    *last = y - 1;
    auto mine = [&](const std::string& key, int p) -> std::string {
        for (size_t k = 0; k < tb.size(); ++k)
            if (tb[k].key == key) return p < figslots(tb[k], r.periods) ? cellname(row[k], FIRSTCOL + p) : "NA()";
        return ref(key, p);
    };
    auto ok = [](lxw_error e) { return e == LXW_NO_ERROR; };
    bool good = ok(worksheet_write_string(ws, 0, 0, "Further analysis: an empty cell is undefined", f.head));
    for (int t = 0; t < 3; ++t) {
        std::string h = t < r.periods ? systext(periodhead(r, t)) : "";
        if (t + 1 < r.periods) h += " (changes: " + systext(changehead(r, t)) + ")";
        if (!h.empty()) good = good && ok(worksheet_write_string(ws, 0, (lxw_col_t)(FIRSTCOL + t), h.c_str(), f.head));
    }
    sec.clear();
    for (size_t k = 0; k < tb.size() && good; ++k) {
        const FigDef& d = tb[k];
        std::string family = familynote(d.section);
        if (d.section != sec) {
            sec = d.section;
            good = ok(worksheet_write_string(ws, row[k] - 1, 0, sec.c_str(), f.head));
            if (!family.empty()) good = good && ok(worksheet_write_comment(ws, row[k] - 1, 0, family.c_str()));
        }
        good = good && ok(worksheet_write_string(ws, row[k], 0, d.label.c_str(), nullptr));
        std::string from;
        for (const std::string& s : d.from) from += (from.empty() ? "" : ", ") + s;
        if (family.empty())
            good = good && ok(worksheet_write_comment(ws, row[k], 0, (d.words + "\nfrom " + from).c_str()));
        int n = figslots(d, r.periods);
        for (int t = 0; t < n && good; ++t)
            good = ok(figcell(f, ws, row[k], FIRSTCOL + t, d, r.figures[k].value[t], figformula((int)k, t, mine),
                              family.empty()));
    }
    return good;
}
