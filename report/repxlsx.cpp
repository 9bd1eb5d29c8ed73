// The workbook writer: the typed figures as numbers, every total, ratio and
// projection cell as a formula over them, each with the program's figure as
// its cached result, so that a viewer that does not recompute shows the
// screens' figures and one that does follows the user's changes. The
// formulas are printed from the program's own tables (tottab, figures.h).
// A few reports get four sheets each, laid out as the screens and the
// further analysis; more go into four tables of one row per report and
// period (year), so that a workbook of thousands of files stays small
// enough to open, filter and sort.
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "model/figures.h"
#include "model/model.h"
#include "report/analysis.h"
#include "report/anxlsx.h"
#include "report/report.h"
#include "report/scratch.h"

namespace {

// The most reports laid out as their screens; beyond it, the tables.
constexpr int SCREENS_UP_TO = 8;
constexpr int FIRSTCOL = 1;  // column B: present year, Year1

const char* const ANALYSIS = "Analysis";

// The one projection row that no report screen shows.
const char* const PBTLABEL = "Profit before Taxes";

std::string colname(int col) {
    std::string s;
    for (++col; col > 0; col = (col - 1) / 26) s.insert(s.begin(), (char)('A' + (col - 1) % 26));
    return s;
}

std::string cell(int row, int col, bool abs = false) {
    return (abs ? "$" : "") + colname(col) + (abs ? "$" : "") + std::to_string(row + 1);
}

std::string trimlead(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

// A reference to another sheet's cell, or to the current sheet's.
std::string sheetref(const std::string& sheet, const std::string& here, const std::string& c) {
    return sheet == here ? c : "'" + sheet + "'!" + c;
}

// Where one report's figures stand. As the screens: a figure has a row and
// the periods (years) run along the columns from B. In the tables: a figure
// has a column and the report's periods (years) run down from its first row.
struct Layout {
    bool table = false;
    std::string stmt, rats, grow;                         // sheet names
    int item[27], total[13], ratio[17], growth[GR_ROWS];  // a figure's row, or its column in the tables
    int kind = 1, mult = 2, sint = 3, lint = 4;           // the same for the set-up's cells
    int base = 0, gbase = 0;                              // tables: the report's first row (statements, growth)

    // Figure `at` in period or year t; abs for a reference that stays put.
    std::string stmtcell(int at, int t) const { return table ? cell(base + t, at) : cell(at, FIRSTCOL + t); }
    std::string setup(int at) const { return table ? cell(base, at, true) : cell(at, FIRSTCOL, true); }
    std::string growcell(int at, int c, bool abs = false) const {
        return table ? cell(gbase + c, at, abs) : cell(at, FIRSTCOL + c, abs);
    }
};

// The cells the table's names stand for, seen from sheet `here`.
struct Addr final : Cells {
    const Layout& L;
    std::string here;
    int t;
    Addr(const Layout& l, const std::string& h, int period) : L(l), here(h), t(period) {}
    std::string cell(const Ref& r) const override {
        switch (r.src) {
        case Src::line: return L.item[r.index] < 0 ? "0" : sheetref(L.stmt, here, L.stmtcell(L.item[r.index], t));
        case Src::total: return L.total[r.index] < 0 ? "0" : sheetref(L.stmt, here, L.stmtcell(L.total[r.index], t));
        case Src::ratio: return sheetref(L.rats, here, L.stmtcell(L.ratio[r.index], t));
        case Src::sint: return sheetref(L.stmt, here, L.setup(L.sint));
        case Src::lint: return sheetref(L.stmt, here, L.setup(L.lint));
        case Src::factor: return sheetref(L.stmt, here, L.setup(L.mult));
        case Src::kind: return sheetref(L.stmt, here, L.setup(L.kind));
        case Src::grow: {
            int c = r.when == When::prev ? t - 1 : r.when == When::year1 ? 0 : t;
            return sheetref(L.grow, here, L.growcell(L.growth[r.index], c, r.when == When::year1));
        }
        case Src::fig: break;  // none of the ratios' or the projection's
        }
        return "0";
    }
};

// Total k from the program's table of totals: its terms in the order they
// are summed.
std::string totalformula(int k, const Addr& a) {
    const TotDef& d = tottab[k];
    std::string f;
    for (int i = 0; i < d.nterms; ++i) {
        const TotTerm& term = d.terms[i];
        if (term.sign < 0) f += "-";
        else if (i > 0) f += "+";
        bool total = term.ref >= TOTREF;
        f += a.cell({total ? Src::total : Src::line, total ? term.ref - TOTREF : term.ref, When::same});
    }
    return f;
}

struct Book {
    lxw_workbook* wb = nullptr;
    lxw_format *input, *inputpct, *whole, *dec, *pct, *plain, *bold, *boldwhole, *head, *headwrap;
    lxw_format *inputwhole, *inputdec;  // typed amounts of a data file with a file of facts
    FigFormats fig{};
    bool ok = true;
    BookFile file;
    // The first reports, held until it is known whether the tables are needed.
    std::vector<Report> held;
    // The tables: their sheets, where their figures stand, and their next rows.
    lxw_worksheet *ts = nullptr, *tq = nullptr, *tg = nullptr, *ta = nullptr;
    Layout tl;
    int nextrow = 1, nextgrow = 1, lastcol[4] = {};
    // The analysis table's names: a line, total, ratio or figure by its key,
    // with its sheet and column; the figures' columns in the table's order.
    struct Named {
        char sheet;  // 's' statements, 'r' ratios, 'a' analysis, 'm' the factor
        int col;
        bool change = false;  // a figure with no cell in the earliest period
    };
    std::unordered_map<std::string, Named> names;
    std::vector<int> figcol;
};

// Every call's result is kept: the first failure fails the workbook, and
// the library's shortage of memory is the program's.
bool check(Book& b, lxw_error e) {
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) throw std::bad_alloc();
    if (e != LXW_NO_ERROR) {
        xlsxfailed(libwhy(e, 0));
        b.ok = false;
    }
    return b.ok;
}

lxw_worksheet* addsheet(lxw_workbook* wb, const std::string& name) {
    xlsxheadroom();
    lxw_worksheet* ws = nullptr;
    {
        Hush quiet;
        ws = workbook_add_worksheet(wb, name.c_str());
    }
    if (!ws) xlsxfailed("the workbook library could not make a sheet: " + std::string(std::strerror(errno)));
    return ws;
}

// A formula cell with its cached result; a figure beyond the spreadsheet's
// numbers is cached as 0 and left to the recomputation.
bool formula(Book& b, lxw_worksheet* ws, int row, int col, const std::string& f, lxw_format* fmt, double v) {
    if (!b.ok) return false;
    if (!std::isfinite(v)) v = 0;
    return check(b, worksheet_write_formula_num(ws, row, (lxw_col_t)col, ("=" + f).c_str(), fmt, v));
}

bool number(Book& b, lxw_worksheet* ws, int row, int col, double v, lxw_format* fmt) {
    if (!b.ok) return false;
    if (std::isfinite(v)) return check(b, worksheet_write_number(ws, row, (lxw_col_t)col, v, fmt));
    return check(b, worksheet_write_string(ws, row, (lxw_col_t)col, v > 0 ? "inf" : v < 0 ? "-inf" : "nan", fmt));
}

bool text(Book& b, lxw_worksheet* ws, int row, int col, const std::string& s, lxw_format* fmt = nullptr) {
    if (!b.ok) return false;
    return check(b, worksheet_write_string(ws, row, (lxw_col_t)col, s.c_str(), fmt));
}

// A typed amount's format: grouped by thousands for a data file with a file
// of facts, plain as before for one without.
lxw_format* inputfmt(const Book& b, const Report& r, double v) {
    if (!r.facts.known) return b.input;
    return v == std::floor(v) ? b.inputwhole : b.inputdec;
}

// A typed amount, as its text was read.
bool typed(Book& b, lxw_worksheet* ws, const Report& r, int row, int col, double v) {
    return number(b, ws, row, col, v, inputfmt(b, r, v));
}

// Sheet names: the plain names for one report, else numbered with the name.
std::string sheetname(size_t count, size_t i, const std::string& name, const char* what) {
    if (count == 1) return what;
    std::string n;
    for (char c : name)
        if (n.size() < 8 && std::strchr("[]:*?/\\'", c) == nullptr && c >= 32 && c < 127) n += c;
    return std::to_string(i + 1) + " " + n + " " + what;
}

// The growth sheet's rows in the report screens' order, with the one
// unshown row after the interest expense it follows from, then any row no
// screen names: each with its label (a heading when row is -1).
struct GrowSlot {
    std::string label;
    int row;
    bool head;
};
std::vector<GrowSlot> growslots(const Report& r) {
    std::vector<GrowSlot> v;
    bool placed[GR_ROWS] = {};
    int screen = -1;
    for (const RepGrowLine& g : r.growlines) {
        if (g.screen != screen) {
            if (screen >= 0) v.push_back({"", -1, false});
            screen = g.screen;
            v.push_back({gscreenname[screen ? 1 : 0], -1, true});
        }
        if (g.row < 0 && !g.label[0]) continue;
        v.push_back({trimlead(g.label), g.row, g.row < 0});
        if (g.row >= 0) placed[g.row] = true;
        if (g.row == GR_INTEREST) v.push_back({PBTLABEL, GR_PRETAX, false}), placed[GR_PRETAX] = true;
    }
    for (int g = 0; g < GR_USED; ++g)
        if (!placed[g]) v.push_back({g == GR_PRETAX ? PBTLABEL : "Row " + std::to_string(g), g, false});
    return v;
}

// One cell of the growth table: an input as a number, a carried input or
// a projected figure as a formula. Rates are fractions in the workbook.
bool growcell(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L, int g, int c) {
    int row = L.table ? L.gbase + c : L.growth[g];
    int col = L.table ? L.growth[g] : FIRSTCOL + c;
    double v = grow_percent(g) ? r.grow[g][c] / 100.0 : r.grow[g][c];
    lxw_format* form = grow_percent(g) ? b.pct : g == GR_DEBT_EQUITY ? b.dec : b.whole;
    // Inputs: the yearly rows in every year, the present-year rows in
    // Year1; New Equity of Year1 is always 0.
    bool input = false;
    for (int y : GROW_YEARLY) input = input || y == g;
    for (int p : GROW_PRESENT) input = input || (c == 0 && p == g);
    if (g == GR_NEW_EQUITY && c == 0) input = false;
    Addr a(L, L.grow, c);
    if (input) {
        if (r.growsrc != "statements") return number(b, ws, row, col, v, grow_percent(g) ? b.inputpct : b.input);
        if (c > 0) return formula(b, ws, row, col, L.growcell(L.growth[g], c - 1), form, v);
        for (int i = 0; i < 9; ++i)
            if (fromstmt[i].row == g) return formula(b, ws, row, col, spreadsheet(fromstmtcode(i), a), form, v);
        return number(b, ws, row, col, v, grow_percent(g) ? b.inputpct : b.input);
    }
    int step = -1;
    for (int i = 0; i < 19; ++i)
        if (projection[i].row == g && c >= projection[i].from) step = i;
    if (step >= 0) return formula(b, ws, row, col, spreadsheet(projcode(step), a), form, v);
    return number(b, ws, row, col, v, form);
}

// Print settings: the used range, the label column (and the heading rows)
// on every page; narrow sheets one page wide.
bool printing(Book& b, lxw_worksheet* ws, int lastrow, int lastcol, int headrow, int labelcols, bool fit) {
    check(b, worksheet_print_area(ws, 0, 0, (lxw_row_t)lastrow, (lxw_col_t)lastcol));
    check(b, worksheet_repeat_columns(ws, 0, (lxw_col_t)(labelcols - 1)));
    check(b, worksheet_repeat_rows(ws, (lxw_row_t)headrow, (lxw_row_t)headrow));
    if (fit) worksheet_fit_to_pages(ws, 1, 0);
    else worksheet_set_landscape(ws);
    return b.ok;
}

// ------------------------------------------------------------ as the screens

void place(const Report& r, Layout& L) {
    std::fill(std::begin(L.item), std::end(L.item), -1);
    std::fill(std::begin(L.total), std::end(L.total), -1);
    std::fill(std::begin(L.growth), std::end(L.growth), -1);
    int row = 7, screen = -1;
    for (const RepLine& l : r.lines) {
        if (l.screen != screen) {
            if (screen >= 0) ++row;
            screen = l.screen;
            ++row;  // the screen's title
        }
        if (l.item >= 0 && l.item < 27) L.item[l.item] = row;
        if (l.total >= 0 && l.total < 13) L.total[l.total] = row;
        ++row;
    }
    row = 2;
    const char* group = nullptr;
    for (int k = 0; k < 17; ++k) {
        if (!group || std::strcmp(group, r.ratios[k].group) != 0) {
            group = r.ratios[k].group;
            ++row;
        }
        L.ratio[k] = row++;
    }
    row = 3;
    for (const GrowSlot& s : growslots(r)) {
        if (s.row >= 0) L.growth[s.row] = row;
        ++row;
    }
}

bool statements(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L) {
    text(b, ws, 0, 0, "File", b.bold) && text(b, ws, 0, 1, systext(r.name)) && text(b, ws, 0, 2, systext(r.path));
    text(b, ws, 1, 0, "Kind of period", b.bold) && text(b, ws, 1, 1, std::string(1, r.kind), b.input);
    Addr a(L, L.stmt, 0);
    text(b, ws, L.mult, 0, "Annualising factor", b.bold) &&
        formula(b, ws, L.mult, 1, spreadsheet(factorcode(), a), b.plain, r.mult);
    text(b, ws, L.sint, 0, "Short-Term Interest Rate (percent)", b.bold) &&
        number(b, ws, L.sint, 1, r.sintread, b.input);
    text(b, ws, L.lint, 0, "Long-Term Interest Rate (percent)", b.bold) &&
        number(b, ws, L.lint, 1, r.lintread, b.input);
    std::string title = factshead(r);
    if (!title.empty()) text(b, ws, 5, 0, systext(title), b.bold);
    for (int t = 0; t < r.periods; ++t) text(b, ws, 6, FIRSTCOL + t, systext(periodhead(r, t)), b.head);
    int row = 7, screen = -1;
    for (const RepLine& l : r.lines) {
        if (l.screen != screen) {
            if (screen >= 0) ++row;
            screen = l.screen;
            text(b, ws, row++, 0, screenname[screen < 0 || screen > 2 ? 0 : screen], b.head);
        }
        bool tot = l.total >= 0 && l.total < 13;
        text(b, ws, row, 0, trimlead(l.label), tot || l.item < 0 ? b.bold : nullptr);
        for (int t = 0; t < r.periods; ++t) {
            if (l.item >= 0) typed(b, ws, r, row, FIRSTCOL + t, l.read[t]);
            else if (tot)
                formula(b, ws, row, FIRSTCOL + t, totalformula(l.total, Addr(L, L.stmt, t)), b.boldwhole, l.value[t]);
        }
        ++row;
    }
    return printing(b, ws, row - 1, std::max(2, r.periods), 6, 1, true);
}

bool ratios(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L) {
    text(b, ws, 0, 0, "File", b.bold) && text(b, ws, 0, 1, systext(r.name));
    std::string title = factshead(r);
    if (!title.empty()) text(b, ws, 0, 2, systext(title), b.bold);
    for (int t = 0; t < r.periods; ++t) text(b, ws, 1, FIRSTCOL + t, systext(periodhead(r, t)), b.head);
    for (int k = 0; k < 17; ++k) {
        const RepRatio& q = r.ratios[k];
        if (k == 0 || std::strcmp(q.group, r.ratios[k - 1].group) != 0) text(b, ws, L.ratio[k] - 1, 0, q.group, b.head);
        text(b, ws, L.ratio[k], 0, q.label);
        for (int t = 0; t < r.periods; ++t)
            formula(b, ws, L.ratio[k], FIRSTCOL + t, spreadsheet(ratiocode(k), Addr(L, L.rats, t)),
                    q.whole ? b.whole : b.dec, q.value[t]);
    }
    return printing(b, ws, L.ratio[16], r.periods, 1, 1, true);
}

bool growth(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L) {
    text(b, ws, 0, 0, "Inputs from", b.bold) && text(b, ws, 0, 1, systext(r.growsrc));
    std::string title = factshead(r);
    if (!title.empty()) text(b, ws, 1, 0, systext(title), b.bold);
    for (int c = 0; c < 5; ++c) text(b, ws, 2, FIRSTCOL + c, "Year" + std::to_string(c + 1), b.head);
    int row = 3;
    for (const GrowSlot& s : growslots(r)) {
        if (!s.label.empty()) text(b, ws, row, 0, s.label, s.head ? b.head : nullptr);
        if (s.row >= 0)
            for (int c = 0; c < 5; ++c) growcell(b, ws, r, L, s.row, c);
        ++row;
    }
    return printing(b, ws, row - 1, 5, 2, 1, true);
}

// Where report i of count stands on its own three sheets.
Layout ownsheets(const Report& r, size_t i, size_t count) {
    Layout L;
    L.stmt = sheetname(count, i, r.name, "Statements");
    L.rats = sheetname(count, i, r.name, "Ratios");
    L.grow = sheetname(count, i, r.name, "Growth");
    place(r, L);
    return L;
}

bool screens(Book& b, const Report& r, size_t i, size_t count) {
    Layout L = ownsheets(r, i, count);
    lxw_worksheet* s = addsheet(b.wb, L.stmt);
    lxw_worksheet* q = addsheet(b.wb, L.rats);
    lxw_worksheet* g = addsheet(b.wb, L.grow);
    if (!s || !q || !g) return b.ok = false;
    for (lxw_worksheet* ws : {s, q, g}) {
        check(b, worksheet_set_column(ws, 0, 0, 44, nullptr));
        check(b, worksheet_set_column(ws, 1, 5, 13, nullptr));
    }
    worksheet_freeze_panes(s, 7, 1);
    worksheet_freeze_panes(q, 2, 1);
    worksheet_freeze_panes(g, 3, 1);
    return statements(b, s, r, L) && ratios(b, q, r, L) && growth(b, g, r, L);
}

// The report's further figures on a sheet of their own, after every
// report's three: live formulas printed from the same table.
bool analysis(Book& b, const Report& r, size_t i, size_t count) {
    Layout L = ownsheets(r, i, count);
    std::string here = sheetname(count, i, r.name, "Analysis");
    lxw_worksheet* ws = addsheet(b.wb, here);
    if (!ws) return b.ok = false;
    check(b, worksheet_set_column(ws, 0, 0, 44, nullptr));
    check(b, worksheet_set_column(ws, 1, 3, 16, nullptr));
    worksheet_freeze_panes(ws, 1, 1);
    auto ref = [&](const std::string& key, int p) -> std::string {
        if (p >= r.periods) return "NA()";
        if (key == "mult") return sheetref(L.stmt, here, L.setup(L.mult));
        for (int k = 0; k < 27; ++k)
            if (key == stmtline[k].name) return sheetref(L.stmt, here, L.stmtcell(L.item[k], p));
        for (int k = 0; k < 13; ++k)
            if (key == tottab[k].name) return sheetref(L.stmt, here, L.stmtcell(L.total[k], p));
        for (int k = 0; k < 17; ++k)
            if (key == ratiokey(k)) return sheetref(L.rats, here, L.stmtcell(L.ratio[k], p));
        return "NA()";
    };
    int last = 0;
    return b.ok && figsheet(b.fig, ws, r, ref, &last) && printing(b, ws, last, std::max(1, r.periods), 0, 1, true);
}

// ------------------------------------------------------------ the tables

// The tables' header rows, their columns from the first report's lines.
bool tables(Book& b, const Report& r) {
    Layout& L = b.tl;
    L.table = true;
    L.stmt = "Statements", L.rats = "Ratios", L.grow = "Growth";
    b.ts = addsheet(b.wb, L.stmt);
    b.tq = addsheet(b.wb, L.rats);
    b.tg = addsheet(b.wb, L.grow);
    b.ta = addsheet(b.wb, ANALYSIS);
    if (!b.ts || !b.tq || !b.tg || !b.ta) return b.ok = false;
    std::fill(std::begin(L.item), std::end(L.item), -1);
    std::fill(std::begin(L.total), std::end(L.total), -1);
    std::fill(std::begin(L.growth), std::end(L.growth), -1);

    const char* const skeys[] = {"File",
                                 "Path",
                                 "Period",
                                 "Kind of period",
                                 "Annualising factor",
                                 "Short-Term Interest Rate (percent)",
                                 "Long-Term Interest Rate (percent)"};
    int col = 0;
    for (const char* k : skeys) text(b, b.ts, 0, col++, k, b.headwrap);
    L.kind = 3, L.mult = 4, L.sint = 5, L.lint = 6;
    for (const RepLine& l : r.lines) {
        if (l.item < 0 && (l.total < 0 || l.total >= 13)) continue;
        if (l.item >= 0 && l.item < 27) L.item[l.item] = col;
        else L.total[l.total] = col;
        text(b, b.ts, 0, col++, trimlead(l.label), b.headwrap);
    }
    b.lastcol[0] = col - 1;

    text(b, b.tq, 0, 0, "File", b.headwrap) && text(b, b.tq, 0, 1, "Period", b.headwrap);
    for (int k = 0; k < 17; ++k) {
        L.ratio[k] = 2 + k;
        text(b, b.tq, 0, 2 + k, r.ratios[k].label, b.headwrap);
    }
    b.lastcol[1] = 18;

    col = 0;
    for (const char* k : {"File", "Inputs from", "Year"}) text(b, b.tg, 0, col++, k, b.headwrap);
    for (const GrowSlot& s : growslots(r)) {
        if (s.row < 0) continue;
        L.growth[s.row] = col;
        text(b, b.tg, 0, col++, s.label, b.headwrap);
    }
    b.lastcol[2] = col - 1;

    b.names.clear();
    for (int k = 0; k < 27; ++k) b.names[stmtline[k].name] = {'s', L.item[k]};
    for (int k = 0; k < 13; ++k) b.names[tottab[k].name] = {'s', L.total[k]};
    for (int k = 0; k < 17; ++k) b.names[ratiokey(k)] = {'r', L.ratio[k]};
    b.names["mult"] = {'m', L.mult};
    text(b, b.ta, 0, 0, "File", b.headwrap) && text(b, b.ta, 0, 1, "Period", b.headwrap);
    const std::vector<FigDef>& tb = figtable();
    b.figcol.assign(tb.size(), 0);
    for (size_t k = 0; k < tb.size() && b.ok; ++k) {
        b.figcol[k] = 2 + (int)k;
        b.names[tb[k].key] = {'a', b.figcol[k], tb[k].change};
        text(b, b.ta, 0, b.figcol[k], figheadlabel(tb[k]), b.headwrap);
        check(b, worksheet_write_comment(b.ta, 0, (lxw_col_t)b.figcol[k], fighead(tb[k]).c_str()));
    }
    b.lastcol[3] = 1 + (int)tb.size();

    int keys[4] = {3, 2, 3, 2};
    lxw_worksheet* sheets[4] = {b.ts, b.tq, b.tg, b.ta};
    for (int i = 0; i < 4; ++i) {
        check(b, worksheet_set_column(sheets[i], 0, 0, 12, nullptr));
        check(b, worksheet_set_column(sheets[i], 1, (lxw_col_t)b.lastcol[i], 14, nullptr));
        check(b, worksheet_set_row(sheets[i], 0, 45, nullptr));
        worksheet_freeze_panes(sheets[i], 1, (lxw_col_t)keys[i]);
    }
    return b.ok;
}

// One report's period t in the analysis table: its figures as formulas over
// the same row of the statements and ratios; a change in the row of the
// later of the two periods it compares.
bool analysisrow(Book& b, const Report& r, int t) {
    const Layout& L = b.tl;
    int row = L.base + t;
    auto ref = [&](const std::string& key, int p) -> std::string {
        auto at = b.names.find(key);
        if (p >= r.periods || at == b.names.end()) return "NA()";
        // A blank cell would count as 0.
        if (at->second.change && p + 1 >= r.periods) return "NA()";
        int col = at->second.col;
        switch (at->second.sheet) {
        case 's': return col < 0 ? "0" : sheetref(L.stmt, ANALYSIS, cell(L.base + p, col));
        case 'r': return sheetref(L.rats, ANALYSIS, cell(L.base + p, col));
        case 'm': return sheetref(L.stmt, ANALYSIS, L.setup(L.mult));
        default: return cell(L.base + p, col);
        }
    };
    text(b, b.ta, row, 0, systext(r.name)) && text(b, b.ta, row, 1, periodname[t]);
    // What an empty cell means is on the column's head, not on each cell:
    // the library holds every note until the end, a gigabyte for 20,000
    // files of undefined figures.
    const std::vector<FigDef>& tb = figtable();
    for (size_t k = 0; k < tb.size() && b.ok; ++k)
        if (t < figslots(tb[k], r.periods))
            check(b, figcell(b.fig, b.ta, row, b.figcol[k], tb[k], r.figures[k].value[t], figformula((int)k, t, ref),
                             false));
    return b.ok;
}

// One report's rows in the four tables.
bool rows(Book& b, const Report& r) {
    Layout& L = b.tl;
    L.base = b.nextrow, L.gbase = b.nextgrow;
    for (int t = 0; t < r.periods; ++t) {
        int row = L.base + t;
        text(b, b.ts, row, 0, systext(r.name)) && text(b, b.ts, row, 1, systext(r.path)) &&
            text(b, b.ts, row, 2, periodname[t]);
        if (t == 0) {
            text(b, b.ts, row, L.kind, std::string(1, r.kind), b.input);
            formula(b, b.ts, row, L.mult, spreadsheet(factorcode(), Addr(L, L.stmt, 0)), b.plain, r.mult);
            number(b, b.ts, row, L.sint, r.sintread, b.input);
            number(b, b.ts, row, L.lint, r.lintread, b.input);
        }
        Addr a(L, L.stmt, t);
        for (const RepLine& l : r.lines) {
            if (l.item >= 0 && l.item < 27) typed(b, b.ts, r, row, L.item[l.item], l.read[t]);
            else if (l.total >= 0 && l.total < 13)
                formula(b, b.ts, row, L.total[l.total], totalformula(l.total, a), b.boldwhole, l.value[t]);
        }
        text(b, b.tq, row, 0, systext(r.name)) && text(b, b.tq, row, 1, periodname[t]);
        for (int k = 0; k < 17; ++k)
            formula(b, b.tq, row, L.ratio[k], spreadsheet(ratiocode(k), Addr(L, L.rats, t)),
                    r.ratios[k].whole ? b.whole : b.dec, r.ratios[k].value[t]);
        analysisrow(b, r, t);
    }
    for (int c = 0; c < 5; ++c) {
        int row = L.gbase + c;
        text(b, b.tg, row, 0, systext(r.name)) && text(b, b.tg, row, 1, systext(r.growsrc)) &&
            text(b, b.tg, row, 2, "Year" + std::to_string(c + 1));
        for (int g = 0; g < GR_USED; ++g)
            if (L.growth[g] >= 0) growcell(b, b.tg, r, L, g, c);
    }
    b.nextrow += r.periods;
    b.nextgrow += 5;
    return b.ok;
}

bool endtables(Book& b) {
    int last[4] = {b.nextrow - 1, b.nextrow - 1, b.nextgrow - 1, b.nextrow - 1};
    int keys[4] = {3, 2, 3, 2};
    lxw_worksheet* sheets[4] = {b.ts, b.tq, b.tg, b.ta};
    for (int i = 0; i < 4; ++i) {
        check(b, worksheet_autofilter(sheets[i], 0, 0, (lxw_row_t)last[i], (lxw_col_t)b.lastcol[i]));
        printing(b, sheets[i], last[i], b.lastcol[i], 0, keys[i], false);
    }
    return b.ok;
}

// ------------------------------------------------------------ the stream

Book book;

// Closes the workbook (when it was begun) and drops its temporary file;
// then copies it to out when wanted and whole.
bool finish(Book& b, bool ok, FILE* out);

int xlsxbegin(FILE*) {
    finish(book, false, nullptr);
    book = Book();
    if (!bookopen(book.file)) return -1;
    lxw_workbook_options opt = {};
    opt.constant_memory = LXW_TRUE;
    opt.tmpdir = book.file.dir.data();
    xlsxheadroom();
    {
        Hush quiet;
        book.wb = workbook_new_opt(book.file.path.c_str(), &opt);
    }
    if (!book.wb) {
        xlsxfailed(std::string("the workbook library could not begin: ") + std::strerror(errno));
        return -1;
    }
    Book& b = book;
    auto fmt = [&](const char* num, bool bold, bool in) {
        lxw_format* f = workbook_add_format(b.wb);
        if (!f) {
            b.ok = false;
            return f;
        }
        if (num) format_set_num_format(f, num);
        if (bold) format_set_bold(f);
        if (in) {
            // Inputs stand out and stay typeable once protection is on.
            format_set_bg_color(f, 0xFFF2CC);
            format_set_unlocked(f);
        }
        return f;
    };
    b.input = fmt(nullptr, false, true);
    b.inputpct = fmt("0.00%", false, true);
    b.inputwhole = fmt("#,##0", false, true);
    b.inputdec = fmt("#,##0.00", false, true);
    b.whole = fmt("#,##0", false, false);
    b.dec = fmt("#,##0.00", false, false);
    b.pct = fmt("0.00%", false, false);
    b.plain = fmt("0", false, false);
    b.bold = fmt(nullptr, true, false);
    b.boldwhole = fmt("#,##0", true, false);
    b.head = fmt(nullptr, true, false);
    b.headwrap = fmt(nullptr, true, false);
    if (!b.ok) return -1;
    format_set_bottom(b.head, LXW_BORDER_THIN);
    format_set_bottom(b.headwrap, LXW_BORDER_THIN);
    format_set_text_wrap(b.headwrap);
    b.fig = figformats(b.wb);
    return 0;
}

int xlsxone(const Report& r, int index, FILE*) {
    Book& b = book;
    if (!b.wb || !b.ok) return -1;
    if (index < SCREENS_UP_TO) {
        b.held.push_back(r);
        return 0;
    }
    if (!b.ts) {
        if (!tables(b, b.held[0])) return -1;
        for (const Report& h : b.held)
            if (!rows(b, h)) return -1;
        b.held.clear();
    }
    return rows(b, r) ? 0 : -1;
}

int xlsxend(FILE* out, int count) {
    Book& b = book;
    bool ok = b.wb && b.ok;
    if (ok && b.ts) ok = endtables(b);
    for (size_t i = 0; ok && i < b.held.size(); ++i) ok = screens(b, b.held[i], i, b.held.size());
    for (size_t i = 0; ok && i < b.held.size(); ++i) ok = analysis(b, b.held[i], i, b.held.size());
    b.held.clear();
    return finish(b, ok && count > 0, out) || count == 0 ? 0 : -1;
}

// Copies the whole of file descriptor fd, from its start, to out.
bool copyout(int fd, FILE* out) {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (std::fwrite(buf, 1, (size_t)n, out) != (size_t)n) return false;
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

bool finish(Book& b, bool ok, FILE* out) {
    // A workbook not wanted is freed, not written.
    bool shortage = false;
    if (b.wb && ok) {
        shortage = !bookdone(b.wb, ok);
    } else if (b.wb) {
        lxw_workbook_free(b.wb);
    }
    b.wb = nullptr;
    if (b.file.fd >= 0) {
        ok = ok && copyout(b.file.fd, out);
        bookclose(b.file);
    }
    if (shortage) throw std::bad_alloc();
    return ok;
}

}  // namespace

const RepStream xlsxstream = {xlsxbegin, xlsxone, xlsxend};

// The library does not survive every shortage of its own (a sheet it
// cannot finish making crashes it): the memory of its larger steps is
// tried first, and a shortage is the program's.
void xlsxheadroom() {
    // Through a volatile pointer: a compiler may drop a malloc and free
    // it can see.
    static void* (*volatile const alloc)(size_t) = std::malloc;
    void* p = alloc(4 << 20);
    if (!p) throw std::bad_alloc();
    std::free(p);
}

namespace {
std::string lastwhy;
}

bool bookopen(BookFile& f) {
    lastwhy.clear();
    const char* dir = std::getenv("TMPDIR");
    f.dir = dir && *dir ? dir : "/tmp";
    f.named = false;
    f.fd = open(f.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (f.fd < 0) {
        // No unnamed files here: a named one, unnamed at once.
        f.path = f.dir + "/korvanta-XXXXXX";
        f.fd = mkstemp(f.path.data());
        if (f.fd < 0) {
            xlsxfailed("no temporary file in " + systext(f.dir) + ": " + std::strerror(errno));
            return false;
        }
        f.named = true;
        scratch_keep(f.path.c_str());
    }
    std::string self = "/proc/self/fd/" + std::to_string(f.fd);
    if (access(self.c_str(), W_OK) == 0) {
        if (f.named) {
            unlink(f.path.c_str());
            scratch_drop(f.path.c_str());
            f.named = false;
        }
        f.path = self;
    } else if (!f.named) {
        close(f.fd);
        f.fd = -1;
        xlsxfailed("no temporary file in " + systext(f.dir) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void bookclose(BookFile& f) {
    if (f.fd < 0) return;
    if (f.named) {
        unlink(f.path.c_str());
        scratch_drop(f.path.c_str());
        f.named = false;
    }
    close(f.fd);
    f.fd = -1;
}

void xlsxfailed(const std::string& why) {
    if (lastwhy.empty()) lastwhy = why;
}

const char* xlsxwhy() { return lastwhy.c_str(); }

namespace {
ssize_t discard(void*, const char*, size_t n) { return (ssize_t)n; }
}  // namespace

std::string libwhy(lxw_error e, int err) {
    if (err) return std::string("the workbook library could not write it: ") + std::strerror(err);
    std::string why = lxw_strerror(e);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return "the workbook library: " + why;
}

Hush::Hush() : saved(stderr) {
    // Made once, with no descriptor: the complaints come when there may be
    // none to spare.
    static FILE* const sink = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, discard, nullptr, nullptr});
    if (sink) stderr = sink;
}

Hush::~Hush() {
    int err = errno;  // the library's reason outlives the hush
    if (stderr != saved) std::fflush(stderr);
    stderr = saved;
    errno = err;
}

bool bookdone(lxw_workbook* wb, bool& ok) {
    xlsxheadroom();
    errno = 0;
    lxw_error e = LXW_NO_ERROR;
    {
        Hush quiet;
        e = workbook_close(wb);
    }
    int err = errno;
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED || (e != LXW_NO_ERROR && err == ENOMEM)) return false;
    ok = e == LXW_NO_ERROR;
    if (!ok) xlsxfailed(libwhy(e, err));
    return true;
}

int xlsxvia(const std::function<bool(const char*, char*)>& build, FILE* out) {
    if (!out) return -1;
    // Removed however the build ends, a shortage thrown from it included.
    struct Scratch {
        BookFile f;
        ~Scratch() { bookclose(f); }
    } s;
    if (!bookopen(s.f)) return -1;
    return build(s.f.path.c_str(), s.f.dir.data()) && copyout(s.f.fd, out) ? 0 : -1;
}
