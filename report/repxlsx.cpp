// The workbook writer: the typed figures as numbers, every total, ratio and
// projection cell as a formula over them, each with the program's figure as
// its cached result, so that a viewer that does not recompute shows the
// screens' figures and one that does follows the user's changes.
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/model.h"
#include "report/analysis.h"
#include "report/anxlsx.h"
#include "report/report.h"
#include "report/scratch.h"

namespace {

// Formula templates. {iN} typed line N, {tN} total N, {rN} ratio N of the
// same period; {m} the annualising factor, {s} and {l} the interest rates
// in percent; {gN} growth row N of the same year, {gN-} of the year before,
// {gN@} of Year1. Q(a;b) is a quotient that is 0 when b is 0.
const char* const RATIOS[17] = {
    "Q({i14}+{t5};{t6})", "Q({t10};{i22})",         "{t1}-{t5}",         "Q({r2};{t4})",
    "Q({t1};{t5})",       "Q({i0}+{i1}+{t0};{t5})", "Q({i0}+{i1};{t5})", "Q({t0};{i18}*{m})",
    "{r7}*365",           "Q({i11};{i19}*{m})",     "{r9}*365",          "Q({i19}*{m};{i4})",
    "Q(365;{r11})",       "Q({i18}*{m};{t2})",      "Q({t11};{i18})",    "Q({t11}*{m};{t4})",
    "Q({t11}*{m};{t6})",
};

// Year1 inputs taken from the present year of the statements.
struct RowTemplate {
    int row;
    const char* tmpl;
};
const RowTemplate FROMSTATEMENTS[] = {
    {GR_EQUITY, "{t6}"},           {GR_CUR_LIAB, "{t5}-{i25}-{i10}"},
    {GR_SHORT_DEBT, "{i10}"},      {GR_SHORT_RATE, "{s}/100"},
    {GR_LONG_DEBT, "{i25}+{i14}"}, {GR_LONG_RATE, "{l}/100"},
    {GR_GROSS_PROFIT, "{t9}*{m}"}, {GR_TAX, "{i23}*{m}"},
    {GR_DIVIDENDS, "{i24}*{m}"},
};

// The projection, row by row in the program's order. Rates stay fractions
// here and are shown in percent by their cells' format.
struct ProjStep {
    int row;
    int from;  // first year computed (1: Year1 is an input)
    const char* tmpl;
};
const ProjStep PROJECTION[] = {
    {GR_REINVESTED, 1, "{g20-}"},
    {GR_EQUITY, 1, "({g0}+{g23})+{g1-}"},
    {GR_NEW_DEBT, 1, "{g9-}*{g1}-{g8-}"},
    {GR_CUR_LIAB, 1, "(({g2}-({g4}-{g4-}))-({g6}-{g6-}))+{g3-}"},
    {GR_TOTAL_DEBT, 0, "({g3}+{g4})+{g6}"},
    {GR_DEBT_EQUITY, 0, "Q({g8};{g1})"},
    {GR_ASSETS, 0, "{g1}+{g8}"},
    {GR_RETURN_ASSETS, 0, "Q({g11@};{g10@})"},
    {GR_INTEREST, 0, "{g4}*{g5}+{g6}*{g7}"},
    {GR_GROSS_PROFIT, 1, "{g12}*{g10}"},
    {GR_PRETAX, 0, "{g11}-{g13}"},
    {GR_TAX_RATE, 0, "Q({g16@};{g14@})"},
    {GR_TAX, 1, "{g14}*{g15}"},
    {GR_AFTER_TAX, 0, "{g14}-{g16}"},
    {GR_PAYOUT, 0, "Q({g19@};{g17@})"},
    {GR_DIVIDENDS, 1, "{g17}*{g18}"},
    {GR_RETAINED, 0, "{g17}-{g19}"},
    {GR_RETURN_EQUITY, 0, "Q({g17};{g1})"},
    {GR_GROWTH_RATE, 0, "(1-{g18})*{g21}"},
};

// The one projection row that no report screen shows.
const char* const PBTLABEL = "Profit before Taxes";

constexpr int FIRSTCOL = 1;  // column B: present year, Year1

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

bool compound(const std::string& s) { return s.find_first_of("+-*/") != std::string::npos; }

std::string paren(const std::string& s) { return compound(s) ? "(" + s + ")" : s; }

// Expands Q(a;b) into a guarded quotient; a and b may hold parentheses.
std::string quotients(const std::string& f) {
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f.compare(i, 2, "Q(") != 0) {
            out += f[i];
            continue;
        }
        int depth = 0;
        size_t semi = 0, end = i + 2;
        for (; end < f.size(); ++end) {
            if (f[end] == '(') ++depth;
            else if (f[end] == ')' && depth-- == 0) break;
            else if (f[end] == ';' && depth == 0) semi = end;
        }
        std::string a = quotients(f.substr(i + 2, semi - i - 2));
        std::string b = quotients(f.substr(semi + 1, end - semi - 1));
        out += "IF(" + b + "=0,0," + paren(a) + "/" + paren(b) + ")";
        i = end;
    }
    return out;
}

struct Book {
    lxw_workbook* wb = nullptr;
    lxw_format *input, *inputpct, *whole, *dec, *pct, *plain, *bold, *boldwhole, *head;
};

// Where one report's figures stand.
struct Layout {
    std::string stmt, rats, grow;  // sheet names
    int itemrow[27], totalrow[13], ratrow[17], growrow[GR_ROWS];
    int multrow = 2, sintrow = 3, lintrow = 4;
};

// A reference to another sheet's cell, or to the current sheet's.
std::string sheetref(const std::string& sheet, const std::string& here, const std::string& c) {
    return sheet == here ? c : "'" + sheet + "'!" + c;
}

// Replaces the template's names by cell references. period: the statement
// column; year: the growth column.
std::string expand(const char* tmpl, const Layout& L, const std::string& here, int period, int year) {
    std::string out;
    for (const char* p = tmpl; *p; ++p) {
        if (*p != '{') {
            out += *p;
            continue;
        }
        const char* e = std::strchr(p, '}');
        std::string tok(p + 1, e);
        p = e;
        char k = tok[0];
        int n = tok.size() > 1 ? std::atoi(tok.c_str() + 1) : 0;
        int col = FIRSTCOL + period;
        if (k == 'i' || k == 't') {
            int row = k == 'i' ? L.itemrow[n] : L.totalrow[n];
            out += row < 0 ? "0" : sheetref(L.stmt, here, cell(row, col));
        } else if (k == 'r') {
            out += sheetref(L.rats, here, cell(L.ratrow[n], col));
        } else if (k == 'm' || k == 's' || k == 'l') {
            int row = k == 'm' ? L.multrow : k == 's' ? L.sintrow : L.lintrow;
            out += sheetref(L.stmt, here, cell(row, FIRSTCOL, true));
        } else {  // 'g'
            char w = tok.back();
            int c = w == '-' ? year - 1 : year;
            out += cell(L.growrow[n], FIRSTCOL + (w == '@' ? 0 : c), w == '@');
        }
    }
    return quotients(out);
}

// A formula cell with its cached result; a figure beyond the spreadsheet's
// numbers is cached as 0 and left to the recomputation.
bool formula(lxw_worksheet* ws, int row, int col, const std::string& f, lxw_format* fmt, double v) {
    if (!std::isfinite(v)) v = 0;
    return worksheet_write_formula_num(ws, row, col, ("=" + f).c_str(), fmt, v) == LXW_NO_ERROR;
}

bool number(lxw_worksheet* ws, int row, int col, double v, lxw_format* fmt) {
    if (std::isfinite(v)) return worksheet_write_number(ws, row, col, v, fmt) == LXW_NO_ERROR;
    return worksheet_write_string(ws, row, col, v > 0 ? "inf" : v < 0 ? "-inf" : "nan", fmt) == LXW_NO_ERROR;
}

bool text(lxw_worksheet* ws, int row, int col, const std::string& s, lxw_format* fmt = nullptr) {
    return worksheet_write_string(ws, row, col, s.c_str(), fmt) == LXW_NO_ERROR;
}

// Sheet names: the plain names for one report, else numbered with the name.
std::string sheetname(const std::vector<Report>& reps, size_t i, const char* what) {
    if (reps.size() == 1) return what;
    std::string n;
    for (char c : reps[i].name)
        if (n.size() < 8 && std::strchr("[]:*?/\\'", c) == nullptr && (unsigned char)c >= 32) n += c;
    return std::to_string(i + 1) + " " + n + " " + what;
}

void place(const Report& r, Layout& L) {
    std::fill(std::begin(L.itemrow), std::end(L.itemrow), -1);
    std::fill(std::begin(L.totalrow), std::end(L.totalrow), -1);
    std::fill(std::begin(L.growrow), std::end(L.growrow), -1);
    int row = 7, screen = -1;
    for (const RepLine& l : r.lines) {
        if (l.screen != screen) {
            if (screen >= 0) ++row;
            screen = l.screen;
            ++row;  // the screen's title
        }
        if (l.item >= 0 && l.item < 27) L.itemrow[l.item] = row;
        if (l.total >= 0 && l.total < 13) L.totalrow[l.total] = row;
        ++row;
    }
    row = 2;
    const char* group = nullptr;
    for (int k = 0; k < 17; ++k) {
        if (!group || std::strcmp(group, r.ratios[k].group) != 0) {
            group = r.ratios[k].group;
            ++row;
        }
        L.ratrow[k] = row++;
    }
}

// Total k's template from the program's own table of totals: its terms in
// the order they are summed.
std::string totaltemplate(int k) {
    const TotDef& d = tottab[k];
    std::string f;
    for (int i = 0; i < d.nterms; ++i) {
        const TotTerm& term = d.terms[i];
        if (term.sign < 0) f += "-";
        else if (i > 0) f += "+";
        bool total = term.ref >= TOTREF;
        f += (total ? "{t" : "{i") + std::to_string(total ? term.ref - TOTREF : term.ref) + "}";
    }
    return f;
}

bool statements(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L) {
    bool ok = text(ws, 0, 0, "File", b.bold) && text(ws, 0, 1, systext(r.name)) && text(ws, 0, 2, systext(r.path));
    ok = ok && text(ws, 1, 0, "Kind of period", b.bold) && text(ws, 1, 1, std::string(1, r.kind), b.input);
    std::string k = cell(1, FIRSTCOL, true);
    ok = ok && text(ws, L.multrow, 0, "Annualising factor", b.bold) &&
         formula(ws, L.multrow, 1, "IF(" + k + "=\"M\",12,IF(" + k + "=\"Q\",4,1))", b.plain, r.mult);
    ok = ok && text(ws, L.sintrow, 0, "Short-Term Interest Rate (percent)", b.bold) &&
         number(ws, L.sintrow, 1, amount(r.sint.c_str()), b.input);
    ok = ok && text(ws, L.lintrow, 0, "Long-Term Interest Rate (percent)", b.bold) &&
         number(ws, L.lintrow, 1, amount(r.lint.c_str()), b.input);
    for (int t = 0; t < r.periods; ++t) ok = ok && text(ws, 6, FIRSTCOL + t, periodname[t], b.head);
    int row = 7, screen = -1;
    for (const RepLine& l : r.lines) {
        if (l.screen != screen) {
            if (screen >= 0) ++row;
            screen = l.screen;
            ok = ok && text(ws, row++, 0, screenname[screen < 0 || screen > 2 ? 0 : screen], b.head);
        }
        bool tot = l.total >= 0 && l.total < 13;
        ok = ok && text(ws, row, 0, trimlead(l.label), tot || l.item < 0 ? b.bold : nullptr);
        for (int t = 0; t < r.periods; ++t) {
            if (l.item >= 0) {
                ok = ok && number(ws, row, FIRSTCOL + t, amount(l.text[t].c_str()), b.input);
            } else if (tot) {
                ok = ok && formula(ws, row, FIRSTCOL + t, expand(totaltemplate(l.total).c_str(), L, L.stmt, t, 0),
                                   b.boldwhole, l.value[t]);
            }
        }
        ++row;
    }
    return ok;
}

bool ratios(Book& b, lxw_worksheet* ws, const Report& r, const Layout& L) {
    bool ok = text(ws, 0, 0, "File", b.bold) && text(ws, 0, 1, systext(r.name));
    for (int t = 0; t < r.periods; ++t) ok = ok && text(ws, 1, FIRSTCOL + t, periodname[t], b.head);
    for (int k = 0; k < 17; ++k) {
        const RepRatio& q = r.ratios[k];
        if (k == 0 || std::strcmp(q.group, r.ratios[k - 1].group) != 0)
            ok = ok && text(ws, L.ratrow[k] - 1, 0, q.group, b.head);
        ok = ok && text(ws, L.ratrow[k], 0, q.label);
        for (int t = 0; t < r.periods; ++t)
            ok = ok && formula(ws, L.ratrow[k], FIRSTCOL + t, expand(RATIOS[k], L, L.rats, t, 0),
                               q.whole ? b.whole : b.dec, q.value[t]);
    }
    return ok;
}

bool growth(Book& b, lxw_worksheet* ws, const Report& r, Layout& L) {
    bool ok = text(ws, 0, 0, "Inputs from", b.bold) && text(ws, 0, 1, systext(r.growsrc));
    for (int c = 0; c < 5; ++c) ok = ok && text(ws, 2, FIRSTCOL + c, "Year" + std::to_string(c + 1), b.head);
    // Rows in the report screens' order, with the one unshown row after
    // the interest expense it follows from.
    int screen = -1, row = 3;
    auto put = [&](const std::string& label, int grow, bool head) {
        ok = ok && text(ws, row, 0, trimlead(label.c_str()), head ? b.head : nullptr);
        if (grow >= 0) L.growrow[grow] = row;
        ++row;
    };
    for (const RepGrowLine& g : r.growlines) {
        if (g.screen != screen) {
            if (screen >= 0) ++row;
            screen = g.screen;
            put(gscreenname[screen ? 1 : 0], -1, true);
        }
        if (g.row < 0 && !g.label[0]) continue;
        put(g.label, g.row, g.row < 0);
        if (g.row == GR_INTEREST) put(PBTLABEL, GR_PRETAX, false);
    }
    for (int g = 0; g < GR_USED; ++g)
        if (L.growrow[g] < 0) put(g == GR_PRETAX ? PBTLABEL : "Row " + std::to_string(g), g, false);

    bool fromfin = r.growsrc == "statements";
    auto value = [&](int g, int c) -> double { return grow_percent(g) ? r.grow[g][c] / 100.0 : r.grow[g][c]; };
    lxw_format* form[GR_ROWS];
    for (int g = 0; g < GR_ROWS; ++g) form[g] = grow_percent(g) ? b.pct : g == GR_DEBT_EQUITY ? b.dec : b.whole;

    // Inputs: the yearly rows in every year, the present-year rows in Year1.
    bool isinput[GR_ROWS][5] = {};
    for (int g : GROW_YEARLY)
        for (int c = 0; c < 5; ++c) isinput[g][c] = true;
    for (int g : GROW_PRESENT) isinput[g][0] = true;
    isinput[GR_NEW_EQUITY][0] = false;  // New Equity of Year1 is always 0

    for (int g = 0; g < GR_USED; ++g) {
        int at = L.growrow[g];
        for (int c = 0; c < 5; ++c) {
            if (isinput[g][c]) {
                std::string f;
                if (fromfin && c == 0) {
                    for (const RowTemplate& t : FROMSTATEMENTS)
                        if (t.row == g) f = expand(t.tmpl, L, L.grow, 0, 0);
                } else if (fromfin) {
                    f = cell(at, FIRSTCOL + c - 1);
                }
                if (!f.empty()) ok = ok && formula(ws, at, FIRSTCOL + c, f, form[g], value(g, c));
                else ok = ok && number(ws, at, FIRSTCOL + c, value(g, c), grow_percent(g) ? b.inputpct : b.input);
                continue;
            }
            const ProjStep* step = nullptr;
            for (const ProjStep& p : PROJECTION)
                if (p.row == g && c >= p.from) step = &p;
            if (step)
                ok = ok && formula(ws, at, FIRSTCOL + c, expand(step->tmpl, L, L.grow, 0, c), form[g], value(g, c));
            else ok = ok && number(ws, at, FIRSTCOL + c, value(g, c), form[g]);
        }
    }
    return ok;
}

// The further figures' sheet, its keys resolved to this report's cells.
bool analysis(const FigFormats& ff, lxw_worksheet* ws, const Report& r, const Layout& L, const std::string& here) {
    worksheet_set_column(ws, 0, 0, 44, nullptr);
    worksheet_set_column(ws, 1, 3, 16, nullptr);
    worksheet_freeze_panes(ws, 1, 1);
    auto ref = [&](const std::string& key, int p) -> std::string {
        if (p >= r.periods) return "NA()";
        if (key == "mult") return sheetref(L.stmt, here, cell(L.multrow, FIRSTCOL, true));
        for (int k = 0; k < 27; ++k)
            if (key == stmtline[k].name) return sheetref(L.stmt, here, cell(L.itemrow[k], FIRSTCOL + p));
        for (int k = 0; k < 13; ++k)
            if (key == tottab[k].name) return sheetref(L.stmt, here, cell(L.totalrow[k], FIRSTCOL + p));
        for (int k = 0; k < 17; ++k)
            if (key == ratiokey(k)) return sheetref(L.rats, here, cell(L.ratrow[k], FIRSTCOL + p));
        return "NA()";
    };
    return figsheet(ff, ws, r, ref);
}

bool build(const std::vector<Report>& reps, const char* file) {
    lxw_workbook_options opt = {};
    Book b;
    b.wb = workbook_new_opt(file, &opt);
    if (!b.wb) return false;
    auto fmt = [&](const char* num, bool bold, bool in) {
        lxw_format* f = workbook_add_format(b.wb);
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
    b.whole = fmt("#,##0", false, false);
    b.dec = fmt("#,##0.00", false, false);
    b.pct = fmt("0.00%", false, false);
    b.plain = fmt("0", false, false);
    b.bold = fmt(nullptr, true, false);
    b.boldwhole = fmt("#,##0", true, false);
    b.head = fmt(nullptr, true, false);
    format_set_bottom(b.head, LXW_BORDER_THIN);

    FigFormats ff = figformats(b.wb);
    std::vector<Layout> placed;
    bool ok = true;
    for (size_t i = 0; i < reps.size() && ok; ++i) {
        Layout L;
        L.stmt = sheetname(reps, i, "Statements");
        L.rats = sheetname(reps, i, "Ratios");
        L.grow = sheetname(reps, i, "Growth");
        place(reps[i], L);
        lxw_worksheet* s = workbook_add_worksheet(b.wb, L.stmt.c_str());
        lxw_worksheet* q = workbook_add_worksheet(b.wb, L.rats.c_str());
        lxw_worksheet* g = workbook_add_worksheet(b.wb, L.grow.c_str());
        if (!s || !q || !g) {
            ok = false;
            break;
        }
        for (lxw_worksheet* ws : {s, q, g}) {
            worksheet_set_column(ws, 0, 0, 44, nullptr);
            worksheet_set_column(ws, 1, 5, 13, nullptr);
        }
        worksheet_set_column(s, 2, 2, 13, nullptr);
        worksheet_freeze_panes(s, 7, 1);
        worksheet_freeze_panes(q, 2, 1);
        worksheet_freeze_panes(g, 3, 1);
        ok = statements(b, s, reps[i], L) && ratios(b, q, reps[i], L) && growth(b, g, reps[i], L);
        placed.push_back(L);
    }
    // The further analysis after every report's own sheets.
    for (size_t i = 0; i < placed.size() && ok; ++i) {
        std::string an = sheetname(reps, i, "Analysis");
        lxw_worksheet* a = workbook_add_worksheet(b.wb, an.c_str());
        ok = a && analysis(ff, a, reps[i], placed[i], an);
    }
    lxw_error e = workbook_close(b.wb);
    return ok && e == LXW_NO_ERROR;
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

}  // namespace

int xlsxvia(const std::function<bool(const char*)>& build, FILE* out) {
    if (!out) return -1;
    // The library writes a workbook only by name: a private temporary file,
    // read back through the descriptor that made it, so that the bytes
    // copied are the ones written even if the name were taken over.
    const char* dir = std::getenv("TMPDIR");
    std::string tmp = std::string(dir && *dir ? dir : "/tmp") + "/korvanta-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return -1;
    scratch_keep(tmp.c_str());
    bool ok = build(tmp.c_str());
    unlink(tmp.c_str());
    scratch_drop(tmp.c_str());
    ok = ok && copyout(fd, out);
    close(fd);
    return ok ? 0 : -1;
}

int writexlsx(const std::vector<Report>& reps, FILE* out) {
    return xlsxvia([&](const char* file) { return build(reps, file); }, out);
}
