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
    if (section == figsections[4])
        return "Each balance-sheet line and total / TOTAL ASSETS; each income-statement line / Sales. An empty cell is "
               "undefined: a zero divisor or a period the file does not hold.";
    if (section == figsections[5])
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
            if (tb[k].key == key) return p < r.periods ? cellname(row[k], FIRSTCOL + p) : "NA()";
        return ref(key, p);
    };
    auto ok = [](lxw_error e) { return e == LXW_NO_ERROR; };
    bool good = ok(worksheet_write_string(ws, 0, 0, "Further analysis: an empty cell is undefined", f.head));
    for (int t = 0; t < 3; ++t) {
        std::string h = t < r.periods ? periodname[t] : "";
        if (t + 1 < r.periods) h += " (changes: " + changename(t) + ")";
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
        lxw_format* fmt = d.form == FIG_SHARE   ? f.pct
                          : d.form == FIG_TIMES ? f.dec
                          : d.form == FIG_ZONE  ? nullptr
                                                : f.whole;
        int n = figslots(d, r.periods);
        for (int t = 0; t < n && good; ++t) {
            float v = r.figures[k].value[t];
            std::string fm = "=" + figformula((int)k, t, mine);
            if (undefined(v)) {
                good =
                    ok(worksheet_write_formula_str(ws, row[k], (lxw_col_t)(FIRSTCOL + t), fm.c_str(), fmt, "")) &&
                    (!family.empty() || ok(worksheet_write_comment(ws, row[k], (lxw_col_t)(FIRSTCOL + t), UNDEFINED)));
            } else if (d.form == FIG_ZONE) {
                good = ok(
                    worksheet_write_formula_str(ws, row[k], (lxw_col_t)(FIRSTCOL + t), fm.c_str(), fmt, zonename(v)));
            } else {
                good = ok(worksheet_write_formula_num(ws, row[k], (lxw_col_t)(FIRSTCOL + t), fm.c_str(), fmt,
                                                      std::isfinite(v) ? v : 0));
            }
        }
    }
    return good;
}
