// The comparison as a workbook: a part of the workbook module, so that the
// other formats never load the workbook library.
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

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

// The statistics' formulas over one range of figures, with the cached
// results; an empty cell where no file has the figure.
struct Stat {
    std::string formula;
    double cached;
    bool count, empty;
};
std::vector<Stat> statcells(const std::string& range, const PeerStats& s) {
    auto guard = [&](const std::string& f) { return "=IF(COUNT(" + range + ")=0,\"\"," + f + ")"; };
    return {{guard("MEDIAN(" + range + ")"), s.median, false, s.count == 0},
            {guard("QUARTILE(" + range + ",1)"), s.lower, false, s.count == 0},
            {guard("QUARTILE(" + range + ",3)"), s.upper, false, s.count == 0},
            {"=COUNT(" + range + ")", (double)s.count, true, false}};
}

// RANK's order 1 counts from the smallest: the best where lower is better.
std::string rankformula(const std::string& me, const std::string& range, int direction) {
    return "=IF(ISNUMBER(" + me + "),RANK(" + me + "," + range + (direction < 0 ? ",1" : "") + "),\"\")";
}

const char* const STATS[4] = {"Median", "Lower quartile", "Upper quartile", "Files"};

struct Sheet {
    lxw_worksheet* ws;
    lxw_format *bold, *dec;
    bool ok = true;
    // The library's shortage is the program's.
    void put(lxw_error e) {
        if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) throw std::bad_alloc();
        ok = ok && e == LXW_NO_ERROR;
    }
    // A formula with its cached result, cached as empty when empty: a viewer
    // that does not recompute must not show 0 for no figure.
    void live(lxw_row_t y, lxw_col_t x, const std::string& f, lxw_format* fmt, double v, bool empty) {
        put(empty ? worksheet_write_formula_str(ws, y, x, f.c_str(), fmt, "")
                  : worksheet_write_formula_num(ws, y, x, f.c_str(), fmt, v));
    }
};

// A file's figure: a number, a zone's name, or an empty cell (with a note
// saying why when notes is set).
void figure(Sheet& sh, const Peers& p, size_t f, size_t row, lxw_row_t y, lxw_col_t x, bool notes) {
    float v = p.at(f, row);
    if (!p.has[f]) {
        if (notes) sh.put(worksheet_write_comment(sh.ws, y, x, "no such period"));
    } else if (undefined(v)) {
        if (notes) sh.put(worksheet_write_comment(sh.ws, y, x, "undefined: a zero divisor"));
    } else if (p.rows[row].zone) {
        sh.put(worksheet_write_string(sh.ws, y, x, zonename(v), nullptr));
    } else if (std::isfinite(v)) {
        sh.put(worksheet_write_number(sh.ws, y, x, v, sh.dec));
    }
}

// A row per figure and a column per file, then the statistics and ranks.
void bycolumns(Sheet& sh, const Peers& p) {
    lxw_worksheet* ws = sh.ws;
    worksheet_set_column(ws, 0, 0, 44, nullptr);
    worksheet_freeze_panes(ws, 1, 1);
    size_t n = p.names.size();
    size_t stat0 = 1 + n, rank0 = stat0 + 4;
    sh.put(worksheet_write_string(ws, 0, 0, (std::string("Figure, ") + periodtitle(p)).c_str(), sh.bold));
    for (size_t f = 0; f < n; ++f)
        sh.put(worksheet_write_string(ws, 0, (lxw_col_t)(1 + f), peerhead(p, f, p.names[f]).c_str(), sh.bold));
    for (int k = 0; k < 4; ++k) sh.put(worksheet_write_string(ws, 0, (lxw_col_t)(stat0 + k), STATS[k], sh.bold));
    for (size_t f = 0; f < n; ++f)
        sh.put(worksheet_write_string(ws, 0, (lxw_col_t)(rank0 + f), ("Rank " + peerhead(p, f, p.names[f])).c_str(),
                                      sh.bold));
    for (size_t row = 0; sh.ok && row < p.rows.size(); ++row) {
        const PeerRow& r = p.rows[row];
        lxw_row_t y = (lxw_row_t)(row + 1);
        sh.put(worksheet_write_string(ws, y, 0, r.label.c_str(), nullptr));
        if (!r.zone) sh.put(worksheet_write_comment(ws, y, 0, (std::string("Ranks: ") + rankorder(r)).c_str()));
        for (size_t f = 0; f < n; ++f) figure(sh, p, f, row, y, (lxw_col_t)(1 + f), true);
        if (r.zone || n == 0) continue;
        PeerStats s = peerstats(p, row);
        std::string range = "$" + col(1) + "$" + std::to_string(y + 1) + ":$" + col(n) + "$" + std::to_string(y + 1);
        std::vector<Stat> st = statcells(range, s);
        for (int k = 0; k < 4; ++k)
            sh.live(y, (lxw_col_t)(stat0 + k), st[k].formula, st[k].count ? nullptr : sh.dec, st[k].cached,
                    st[k].empty);
        for (size_t c = 0; c < n; ++c)
            sh.live(y, (lxw_col_t)(rank0 + c), rankformula(col(1 + c) + std::to_string(y + 1), range, r.direction),
                    nullptr, s.rank[c], s.rank[c] == 0);
    }
}

// A row per file and a column per figure, then a column per figure's rank;
// the statistics below the files. What an empty cell means is on the
// column's head and whether the file holds the period in a column: a note
// on each cell would be held until the end, for every file.
void byrows(Sheet& sh, const Peers& p) {
    lxw_worksheet* ws = sh.ws;
    size_t n = p.names.size(), m = p.rows.size();
    std::vector<lxw_col_t> rankcol(m, 0);
    lxw_col_t last = (lxw_col_t)(1 + m);
    for (size_t row = 0; row < m; ++row)
        if (!p.rows[row].zone) rankcol[row] = ++last;
    worksheet_set_column(ws, 0, 0, 14, nullptr);
    worksheet_set_column(ws, 1, last, 14, nullptr);
    worksheet_set_row(ws, 0, 45, nullptr);
    worksheet_freeze_panes(ws, 1, 2);
    sh.put(worksheet_write_string(ws, 0, 0, "File", sh.bold));
    sh.put(worksheet_write_string(ws, 0, 1, (std::string("Holds the ") + periodtitle(p)).c_str(), sh.bold));
    for (size_t row = 0; row < m; ++row) {
        const PeerRow& r = p.rows[row];
        lxw_col_t x = (lxw_col_t)(2 + row);
        sh.put(worksheet_write_string(ws, 0, x, r.label.c_str(), sh.bold));
        sh.put(worksheet_write_comment(
            ws, 0, x, "An empty cell: undefined (a zero divisor), or the file does not hold the period."));
        if (!r.zone) {
            sh.put(worksheet_write_string(ws, 0, rankcol[row], ("Rank " + r.label).c_str(), sh.bold));
            sh.put(worksheet_write_comment(ws, 0, rankcol[row], rankorder(r)));
        }
    }
    // Before the rows: the library checks the range against the row it is at.
    sh.put(worksheet_autofilter(ws, 0, 0, (lxw_row_t)n, last));
    std::vector<std::string> range(m);
    for (size_t row = 0; row < m; ++row) {
        std::string c = col(2 + row);
        range[row] = "$" + c + "$2:$" + c + "$" + std::to_string(n + 1);
    }
    std::vector<PeerStats> stats;
    for (size_t row = 0; row < m; ++row) stats.push_back(p.rows[row].zone ? PeerStats{} : peerstats(p, row));
    for (size_t f = 0; sh.ok && f < n; ++f) {
        lxw_row_t y = (lxw_row_t)(f + 1);
        sh.put(worksheet_write_string(ws, y, 0, p.names[f].c_str(), nullptr));
        sh.put(worksheet_write_string(ws, y, 1, p.has[f] ? "yes" : "no", nullptr));
        for (size_t row = 0; row < m; ++row) {
            figure(sh, p, f, row, y, (lxw_col_t)(2 + row), false);
            if (p.rows[row].zone) continue;
            int rank = stats[row].rank[f];
            sh.live(y, rankcol[row],
                    rankformula(col(2 + row) + std::to_string(y + 1), range[row], p.rows[row].direction), nullptr, rank,
                    rank == 0);
        }
    }
    for (int k = 0; sh.ok && k < 4; ++k) {
        lxw_row_t y = (lxw_row_t)(n + 2 + k);
        sh.put(worksheet_write_string(ws, y, 0, STATS[k], sh.bold));
        for (size_t row = 0; row < m; ++row) {
            if (p.rows[row].zone) continue;
            Stat st = statcells(range[row], stats[row])[k];
            sh.live(y, (lxw_col_t)(2 + row), st.formula, st.count ? nullptr : sh.dec, st.cached, st.empty);
        }
    }
}

bool peerbook(const Peers& p, const char* file, char* tmpdir, bool rows) {
    // Rows are written in order, so the sheet need not be held whole.
    lxw_workbook_options opt = {};
    opt.constant_memory = LXW_TRUE;
    opt.tmpdir = tmpdir;
    xlsxheadroom();
    lxw_workbook* wb = nullptr;
    {
        Hush quiet;
        wb = workbook_new_opt(file, &opt);
    }
    if (!wb) {
        xlsxfailed(std::string("the workbook library could not begin: ") + std::strerror(errno));
        return false;
    }
    lxw_worksheet* ws = nullptr;
    int err = 0;
    {
        Hush quiet;
        ws = workbook_add_worksheet(wb, "Compare");
        err = errno;
    }
    Sheet sh{ws, workbook_add_format(wb), workbook_add_format(wb)};
    if (!sh.bold || !sh.dec) throw std::bad_alloc();
    format_set_bold(sh.bold);
    format_set_num_format(sh.dec, "0.00");
    sh.ok = sh.ws != nullptr;
    if (!sh.ok) xlsxfailed(std::string("the workbook library could not make its sheet: ") + std::strerror(err));
    // The label, the files, four statistics and the files' ranks.
    static_assert(1 + 2 * PEERBOOK_COLUMNS + 4 <= LXW_COL_MAX);
    if (sh.ok && !rows && p.names.size() <= PEERBOOK_COLUMNS) bycolumns(sh, p);
    else if (sh.ok) {
        format_set_text_wrap(sh.bold);
        byrows(sh, p);
    }
    // The library cannot close a workbook whose sheet it could not make.
    if (!sh.ok) {
        lxw_workbook_free(wb);
        return false;
    }
    bool ok = false;
    if (!bookdone(wb, ok)) throw std::bad_alloc();
    return ok;
}

}  // namespace

int peerxlsx(const Peers& p, FILE* out, bool rows) {
    static_assert(PEERBOOK_MOST + 6 == LXW_ROW_MAX);
    if (p.names.size() > PEERBOOK_MOST) return -1;
    return xlsxvia([&](const char* file, char* tmpdir) { return peerbook(p, file, tmpdir, rows); }, out);
}
