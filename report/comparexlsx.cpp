// The comparison as a workbook: a part of the workbook module, so that the
// other formats never load the workbook library.
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <string>

#include "model/figtext.h"
#include "report/analysis.h"
#include "report/anxlsx.h"
#include "report/compare.h"
#include "report/report.h"

namespace {

std::string col(size_t c) {
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), (char)('A' + (c - 1) % 26));
    return s;
}

bool peerbook(const Peers& p, const char* file) {
    // Rows are written in order, so the sheet need not be held whole.
    lxw_workbook_options opt = {};
    opt.constant_memory = LXW_TRUE;
    xlsxheadroom();
    lxw_workbook* wb = workbook_new_opt(file, &opt);
    if (!wb) return false;
    // The library's shortage is the program's.
    auto shortage = [&] {
        lxw_workbook_free(wb);
        throw std::bad_alloc();
    };
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Compare");
    lxw_format* bold = workbook_add_format(wb);
    lxw_format* dec = workbook_add_format(wb);
    if (!bold || !dec) shortage();
    format_set_bold(bold);
    format_set_num_format(dec, "0.00");
    bool ok = ws != nullptr;
    if (ws) {
        worksheet_set_column(ws, 0, 0, 44, nullptr);
        worksheet_freeze_panes(ws, 1, 1);
    }
    size_t n = p.names.size();
    size_t stat0 = 1 + n, rank0 = stat0 + 4;
    auto put = [&](lxw_error e) {
        if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) shortage();
        ok = ok && e == LXW_NO_ERROR;
    };
    if (ok) {
        put(worksheet_write_string(ws, 0, 0, (std::string("Figure, ") + periodtitle(p)).c_str(), bold));
        for (size_t f = 0; f < n; ++f) put(worksheet_write_string(ws, 0, (lxw_col_t)(1 + f), p.names[f].c_str(), bold));
        const char* heads[4] = {"Median", "Lower quartile", "Upper quartile", "Files"};
        for (int k = 0; k < 4; ++k) put(worksheet_write_string(ws, 0, (lxw_col_t)(stat0 + k), heads[k], bold));
        for (size_t f = 0; f < n; ++f)
            put(worksheet_write_string(ws, 0, (lxw_col_t)(rank0 + f), ("Rank " + p.names[f]).c_str(), bold));
    }
    for (size_t row = 0; ok && row < p.rows.size(); ++row) {
        const PeerRow& r = p.rows[row];
        PeerStats s = peerstats(p, row);
        lxw_row_t y = (lxw_row_t)(row + 1);
        put(worksheet_write_string(ws, y, 0, r.label.c_str(), nullptr));
        for (size_t f = 0; f < n; ++f) {
            float v = p.at(f, row);
            if (!p.has[f]) put(worksheet_write_comment(ws, y, (lxw_col_t)(1 + f), "no such period"));
            else if (undefined(v)) put(worksheet_write_comment(ws, y, (lxw_col_t)(1 + f), "undefined: a zero divisor"));
            else if (r.zone) put(worksheet_write_string(ws, y, (lxw_col_t)(1 + f), zonename(v), nullptr));
            else if (std::isfinite(v)) put(worksheet_write_number(ws, y, (lxw_col_t)(1 + f), v, dec));
        }
        if (r.zone || n == 0) continue;
        std::string range = "$" + col(1) + "$" + std::to_string(y + 1) + ":$" + col(n) + "$" + std::to_string(y + 1);
        const std::string f[4] = {"MEDIAN(" + range + ")", "QUARTILE(" + range + ",1)", "QUARTILE(" + range + ",3)",
                                  "COUNT(" + range + ")"};
        const double cached[4] = {s.median, s.lower, s.upper, (double)s.count};
        for (int k = 0; k < 3; ++k)
            put(worksheet_write_formula_num(ws, y, (lxw_col_t)(stat0 + k),
                                            ("=IF(COUNT(" + range + ")=0,\"\"," + f[k] + ")").c_str(), dec,
                                            s.count ? cached[k] : 0));
        put(worksheet_write_formula_num(ws, y, (lxw_col_t)(stat0 + 3), ("=" + f[3]).c_str(), nullptr, cached[3]));
        for (size_t c = 0; c < n; ++c) {
            std::string me = col(1 + c) + std::to_string(y + 1);
            put(worksheet_write_formula_num(ws, y, (lxw_col_t)(rank0 + c),
                                            ("=IF(ISNUMBER(" + me + "),RANK(" + me + "," + range + "),\"\")").c_str(),
                                            nullptr, s.rank[c]));
        }
    }
    xlsxheadroom();
    errno = 0;
    lxw_error e = workbook_close(wb);
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED || (e != LXW_NO_ERROR && errno == ENOMEM)) throw std::bad_alloc();
    return ok && e == LXW_NO_ERROR;
}

}  // namespace

int peerxlsx(const Peers& p, FILE* out) {
    return xlsxvia([&](const char* file) { return peerbook(p, file); }, out);
}
