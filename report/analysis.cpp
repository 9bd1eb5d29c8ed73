// The further analysis: the table of figures, the reader of their
// expressions, the evaluator and the spreadsheet printer.
#include "report/analysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/model.h"
#include "report/report.h"

namespace {

// The ratios by their output keys, with the value whose zero makes the
// ratio screen show 0 for want of a divisor ("" for none). A new figure
// reads such a ratio as undefined.
const struct {
    const char* key;
    const char* guard;
} ratref[17] = {
    {"debt_equity", "totstockeq"},
    {"times_interest_earned", "intexpen"},
    {"net_working_capital", ""},
    {"net_working_capital_assets", "totalas"},
    {"current_ratio", "totalculi"},
    {"quick_ratio", "totalculi"},
    {"cash_ratio", "totalculi"},
    {"receivables_sales", "grossale"},
    {"days_sales_in_receivables", "grossale"},
    {"payables_cost_of_goods", "goodcost"},
    {"days_cost_in_payables", "goodcost"},
    {"inventory_turnover", "inventory"},
    {"days_cost_in_inventory", "inventory"},
    {"sales_fixed_assets", "netprop"},
    {"return_on_sales", "grossale"},
    {"return_on_assets", "totalas"},
    {"return_on_equity", "totstockeq"},
};

// Ratio k's guard as a line (0..26) or a total (TOTREF + index); -1 none.
int guardref(int k) {
    static const auto refs = [] {
        std::vector<int> v(17, -1);
        for (int r = 0; r < 17; ++r) {
            for (int i = 0; i < 27; ++i)
                if (std::strcmp(ratref[r].guard, stmtline[i].name) == 0) v[r] = i;
            for (int i = 0; i < 13; ++i)
                if (std::strcmp(ratref[r].guard, tottab[i].name) == 0) v[r] = TOTREF + i;
        }
        return v;
    }();
    return refs[k];
}

const char* const DUPONT = "DUPONT ANALYSIS (Annualized)";
const char* const CYCLE = "CASH CONVERSION CYCLE";
const char* const COVER = "INTEREST COVER AND LEVERAGE";
const char* const ALTMAN = "ALTMAN Z'' SCORE (non-manufacturing)";
const char* const COMMON = "COMMON-SIZE STATEMENTS";
const char* const CHANGE = "CHANGE BETWEEN PERIODS";

struct Fixed {
    const char* key;
    const char* label;
    const char* section;
    const char* words;
    const char* expr;
    int form;
    const char* unit;
    bool peer = true;  // compared: false for a ratio shown again under another name
};

// Each figure once. A figure may use only those above it.
const Fixed fixed[] = {
    {"dupont_net_margin", "Net Margin", DUPONT, "Earnings after Taxes / Sales", "earnaft/grossale", FIG_TIMES,
     "fraction"},
    {"dupont_asset_turnover", "Asset Turnover (Annualized)", DUPONT, "Sales x annualising factor / TOTAL ASSETS",
     "grossale*mult/totalas", FIG_TIMES, "times"},
    {"dupont_equity_multiplier", "Equity Multiplier", DUPONT, "TOTAL ASSETS / TOTAL STOCKHOLDERS' EQUITY",
     "totalas/totstockeq", FIG_TIMES, "times"},
    {"dupont_return_on_equity", "Return on Equity (DuPont)", DUPONT, "Net Margin x Asset Turnover x Equity Multiplier",
     "dupont_net_margin*dupont_asset_turnover*dupont_equity_multiplier", FIG_TIMES, "fraction"},
    {"cash_conversion_cycle", "Cash Conversion Cycle (days)", CYCLE,
     "Days Sales in Receivables + Days Cost of Goods Sold in Inventory - Days Cost of Goods Sold in Payables",
     "days_sales_in_receivables+days_cost_in_inventory-days_cost_in_payables", FIG_DAYS, "days"},
    {"ebit_interest_cover", "Interest Cover (EBIT / Interest)", COVER,
     "Earnings Before Interest and Taxes / Interest Expense", "beforein/intexpen", FIG_TIMES, "times"},
    {"ebt_interest_cover", "Times Interest Earned (EBT / Interest)", COVER,
     "Earnings Before Taxes / Interest Expense, the ratio report's Times Interest Earned", "times_interest_earned",
     FIG_TIMES, "times", false},
    {"all_liabilities", "All Liabilities", COVER,
     "TOTAL CURRENT LIABILITIES + Long-Term Debt + Other Long-Term Liabilities", "totalculi+longdebt+othlong",
     FIG_AMOUNT, "amount"},
    {"debt_ratio", "Debt Ratio (All Liabilities / Assets)", COVER, "All Liabilities / TOTAL ASSETS",
     "all_liabilities/totalas", FIG_TIMES, "fraction"},
    {"equity_ratio", "Equity Ratio (Equity / Assets)", COVER, "TOTAL STOCKHOLDERS' EQUITY / TOTAL ASSETS",
     "totstockeq/totalas", FIG_TIMES, "fraction"},
    {"altman_x1", "X1 Working Capital / Assets", ALTMAN, "Net Working Capital / TOTAL ASSETS",
     "net_working_capital/totalas", FIG_TIMES, "fraction"},
    {"altman_x2", "X2 Retained Earnings / Assets", ALTMAN, "Retained Earnings / TOTAL ASSETS", "retained/totalas",
     FIG_TIMES, "fraction"},
    {"altman_x3", "X3 EBIT (Annualized) / Assets", ALTMAN,
     "Earnings Before Interest and Taxes x annualising factor / TOTAL ASSETS", "beforein*mult/totalas", FIG_TIMES,
     "fraction"},
    {"altman_x4", "X4 Book Equity / All Liabilities", ALTMAN, "TOTAL STOCKHOLDERS' EQUITY / All Liabilities",
     "totstockeq/all_liabilities", FIG_TIMES, "fraction"},
    {"altman_z", "Z'' Score", ALTMAN, "6.56 x X1 + 3.26 x X2 + 6.72 x X3 + 1.05 x X4",
     "6.56*altman_x1+3.26*altman_x2+6.72*altman_x3+1.05*altman_x4", FIG_TIMES, "score"},
    {"altman_zone", "Zone", ALTMAN, "safe above 2.6, grey from 1.1 to 2.6, distress below 1.1", "altman_z", FIG_ZONE,
     "zone"},
};

// ------------------------------------------------------------ expressions

enum Op { NUM, LINE, TOTAL, RATIO, MULT, FIG, ADD, SUB, MUL, DIV, ABS };

struct Node {
    Op op;
    long double num = 0;  // NUM
    int ref = 0;          // LINE, TOTAL, RATIO, FIG: the index
    bool prior = false;   // the period before
    int a = -1, b = -1;   // operands, indexes in the same tree
    std::string key;
};

struct Tree {
    std::vector<Node> n;
    int root = -1;
};

// The reader: a small recursive descent over the table's own texts. A
// fault in them is the program's, found by any run that builds the table.
struct Reader {
    const std::string& s;
    size_t i = 0;
    Tree& t;
    const std::vector<FigDef>& known;  // the figures above this one

    int add(Node x) {
        t.n.push_back(std::move(x));
        return (int)t.n.size() - 1;
    }
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "korvanta: the table of figures: %s in \"%s\"\n", what, s.c_str());
        std::abort();
    }
    int atom() {
        if (i < s.size() && s[i] == '(') {
            ++i;
            int e = sum();
            if (i >= s.size() || s[i] != ')') fail("no ')'");
            ++i;
            return e;
        }
        size_t j = i;
        if (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == '.')) {
            while (j < s.size() && (std::isdigit((unsigned char)s[j]) || s[j] == '.')) ++j;
            Node x{NUM};
            x.num = amount(s.substr(i, j - i).c_str());
            x.key = s.substr(i, j - i);
            i = j;
            return add(x);
        }
        while (j < s.size() && (std::islower((unsigned char)s[j]) || std::isdigit((unsigned char)s[j]) || s[j] == '_'))
            ++j;
        if (j == i) fail("no operand");
        if (s.compare(i, j - i, "abs") == 0 && j < s.size() && s[j] == '(') {
            i = j;
            Node x{ABS};
            x.a = atom();
            return add(x);
        }
        Node x{LINE};
        x.key = s.substr(i, j - i);
        i = j;
        if (i < s.size() && s[i] == '\'') {
            x.prior = true;
            ++i;
        }
        if (!resolve(x)) fail("unknown key");
        return add(x);
    }
    bool resolve(Node& x) {
        if (x.key == "mult") return x.op = MULT, true;
        for (int k = 0; k < 27; ++k)
            if (x.key == stmtline[k].name) return x.op = LINE, x.ref = k, true;
        for (int k = 0; k < 13; ++k)
            if (x.key == tottab[k].name) return x.op = TOTAL, x.ref = k, true;
        for (int k = 0; k < 17; ++k)
            if (x.key == ratref[k].key) return x.op = RATIO, x.ref = k, true;
        for (size_t k = 0; k < known.size(); ++k)
            if (x.key == known[k].key) return x.op = FIG, x.ref = (int)k, true;
        return false;
    }
    int product() {
        int e = atom();
        while (i < s.size() && (s[i] == '*' || s[i] == '/')) {
            Op op = s[i++] == '*' ? MUL : DIV;
            int r = atom();
            Node x{op};
            x.a = e, x.b = r;
            e = add(x);
        }
        return e;
    }
    int sum() {
        int e = product();
        while (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            Op op = s[i++] == '+' ? ADD : SUB;
            int r = product();
            Node x{op};
            x.a = e, x.b = r;
            e = add(x);
        }
        return e;
    }
};

struct Table {
    std::vector<FigDef> defs;
    std::vector<Tree> trees;
};

// The keys an expression rests on: lines and totals, through the figures
// it uses; a ratio by its key.
void collect(const Table& t, const Tree& tr, std::vector<std::string>& out) {
    for (const Node& x : tr.n) {
        std::vector<std::string> add;
        if (x.op == LINE || x.op == TOTAL || x.op == RATIO) add.push_back(x.key);
        if (x.op == FIG) add = t.defs[x.ref].from;
        for (const std::string& k : add)
            if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
}

void enter(Table& t, FigDef d) {
    Tree tr;
    Reader rd{d.expr, 0, tr, t.defs};
    tr.root = rd.sum();
    if (rd.i != d.expr.size()) rd.fail("text after the end");
    collect(t, tr, d.from);
    t.defs.push_back(std::move(d));
    t.trees.push_back(std::move(tr));
}

std::string trimlead(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

const Table& table() {
    static const Table made = [] {
        Table t;
        for (const Fixed& f : fixed)
            enter(t, {f.key, f.label, f.section, f.words, f.expr, f.form, f.unit, false, f.peer, {}});
        // Every line and total in the screens' order.
        std::vector<std::pair<int, std::string>> rows;
        for (int k = 0; k < 27; ++k) rows.push_back({stmtline[k].screen * 100 + stmtline[k].row, stmtline[k].name});
        for (int k = 0; k < 13; ++k) rows.push_back({tottab[k].screen * 100 + tottab[k].row, tottab[k].name});
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto label = [](const std::string& key) {
            for (const StmtLine& l : stmtline)
                if (key == l.name) return trimlead(l.label);
            for (const TotDef& d : tottab)
                if (key == d.name) return trimlead(d.label);
            return key;
        };
        for (const auto& [at, key] : rows) {
            bool income = at >= 200;
            std::string l = label(key);
            enter(t, {"cs_" + key,
                      l,
                      COMMON,
                      l + (income ? " / Sales" : " / TOTAL ASSETS"),
                      key + (income ? "/grossale" : "/totalas"),
                      FIG_SHARE,
                      "fraction",
                      false,
                      false,
                      {}});
        }
        for (const auto& [at, key] : rows) {
            std::string l = label(key);
            enter(t, {"chg_" + key,
                      l,
                      CHANGE,
                      l + ": this period's less the period before's",
                      key + "-" + key + "'",
                      FIG_AMOUNT,
                      "amount",
                      true,
                      false,
                      {}});
            enter(t, {"chg_share_" + key,
                      l + " (share)",
                      CHANGE,
                      "the change / the size of the period before's " + l,
                      "(" + key + "-" + key + "')/abs(" + key + "')",
                      FIG_SHARE,
                      "fraction",
                      true,
                      false,
                      {}});
        }
        return t;
    }();
    return made;
}

const long double NaN = std::numeric_limits<long double>::quiet_NaN();

// One report's inputs as the ratio screen takes them: typed lines as read,
// totals and ratios as stored.
struct Inputs {
    long double line[27][3] = {}, total[13][3] = {}, ratio[17][3] = {};
    bool held[17][3] = {};  // the ratio had its divisor
    long double mult = 1;
    int periods = 1;
};

long double eval(const Tree& tr, int at, const Inputs& in, const std::vector<std::vector<long double>>& figs, int t) {
    const Node& x = tr.n[at];
    int p = t + (x.prior ? 1 : 0);
    bool there = p < in.periods;
    switch (x.op) {
    case NUM: return x.num;
    case MULT: return in.mult;
    case LINE: return there ? in.line[x.ref][p] : NaN;
    case TOTAL: return there ? in.total[x.ref][p] : NaN;
    case RATIO: return there && in.held[x.ref][p] ? in.ratio[x.ref][p] : NaN;
    case FIG: return there ? figs[x.ref][p] : NaN;
    case ABS: return std::fabs(eval(tr, x.a, in, figs, t));
    default: break;
    }
    long double a = eval(tr, x.a, in, figs, t), b = eval(tr, x.b, in, figs, t);
    switch (x.op) {
    case ADD: return a + b;
    case SUB: return a - b;
    case MUL: return a * b;
    default: return b == 0 ? NaN : a / b;
    }
}

int prec(Op op) { return op == ADD || op == SUB ? 1 : op == MUL || op == DIV ? 2 : 3; }

std::string print(const Tree& tr, int at, int t, const std::function<std::string(const std::string&, int)>& ref) {
    const Node& x = tr.n[at];
    switch (x.op) {
    case NUM: return x.key;
    case ABS: return "ABS(" + print(tr, x.a, t, ref) + ")";
    case ADD:
    case SUB:
    case MUL:
    case DIV: break;
    case RATIO:
        if (*ratref[x.ref].guard) {
            int p = t + (x.prior ? 1 : 0);
            return "IF(" + ref(ratref[x.ref].guard, p) + "=0,NA()," + ref(x.key, p) + ")";
        }
        [[fallthrough]];
    default: {
        std::string r = ref(x.key, t + (x.prior ? 1 : 0));
        return r.find_first_of("+-*/,") == std::string::npos ? r : "(" + r + ")";
    }
    }
    std::string a = print(tr, x.a, t, ref), b = print(tr, x.b, t, ref);
    int pa = prec(tr.n[x.a].op), pb = prec(tr.n[x.b].op), me = prec(x.op);
    if (pa < me) a = "(" + a + ")";
    if (pb < me || (pb == me && (x.op == SUB || x.op == DIV))) b = "(" + b + ")";
    const char* sym = x.op == ADD ? "+" : x.op == SUB ? "-" : x.op == MUL ? "*" : "/";
    return a + sym + b;
}

}  // namespace

const char* const figsections[] = {DUPONT, CYCLE, COVER, ALTMAN, COMMON, CHANGE};
const int nfigsections = 6;

const std::vector<FigDef>& figtable() { return table().defs; }

const char* ratiokey(int k) { return ratref[k].key; }

bool ratioheld(const Report& r, int k, int t) {
    if (t >= r.periods) return false;
    int g = guardref(k);
    if (g < 0) return true;
    for (const RepLine& l : r.lines) {
        if (g < TOTREF && l.item == g) return amount(l.text[t].c_str()) != 0;
        if (g >= TOTREF && l.total == g - TOTREF) return l.value[t] != 0;
    }
    return true;
}

bool undefined(float v) { return std::isnan(v); }

const char* zonename(float z) {
    if (undefined(z)) return "";
    return z > 2.6f ? "safe" : z >= 1.1f ? "grey" : "distress";
}

std::string figshown(const FigDef& d, float v) {
    if (undefined(v)) return "n/a";
    switch (d.form) {
    case FIG_ZONE: return zonename(v);
    case FIG_SHARE: return trimmed(pctform(tofloat((long double)v * 100)));
    case FIG_TIMES: return trimmed(decform(v));
    default: return trimmed(wholeform(v));
    }
}

std::string changename(int slot) { return std::string(periodname[slot]) + " vs " + periodname[slot + 1]; }

int figslots(const FigDef& d, int periods) { return d.change ? periods - 1 : periods; }

void analyse(Report& out) {
    const Table& tb = table();
    Inputs in;
    in.periods = out.periods;
    in.mult = out.mult;
    for (const RepLine& l : out.lines)
        for (int t = 0; t < out.periods; ++t) {
            if (l.item >= 0) in.line[l.item][t] = amount(l.text[t].c_str());
            else in.total[l.total][t] = l.value[t];
        }
    for (int k = 0; k < 17; ++k) {
        int g = guardref(k);
        for (int t = 0; t < out.periods; ++t) {
            in.ratio[k][t] = out.ratios[k].value[t];
            in.held[k][t] = g < 0 || (g < TOTREF ? in.line[g][t] : in.total[g - TOTREF][t]) != 0;
        }
    }
    // Nothing but a report of rounded figures: a figure that uses another
    // takes it unrounded, as a spreadsheet's cell does.
    std::vector<std::vector<long double>> figs(tb.defs.size(), std::vector<long double>(3, NaN));
    out.figures.assign(tb.defs.size(), RepFigure{});
    for (size_t k = 0; k < tb.defs.size(); ++k) {
        RepFigure& f = out.figures[k];
        f.def = (int)k;
        int n = figslots(tb.defs[k], out.periods);
        for (int t = 0; t < 3; ++t) {
            long double v = t < n ? eval(tb.trees[k], tb.trees[k].root, in, figs, t) : NaN;
            figs[k][t] = v;
            // A zero is shown as 0, whatever the signs it came from.
            f.value[t] = std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : v == 0 ? 0.0f : tofloat(v);
        }
    }
}

std::string figformula(int def, int t, const std::function<std::string(const std::string&, int)>& ref) {
    const Table& tb = table();
    const Tree& tr = tb.trees[def];
    std::string e = print(tr, tr.root, t, ref);
    if (tb.defs[def].form == FIG_ZONE)
        return "IF(ISNUMBER(" + e + "),IF(" + e + ">2.6,\"safe\",IF(" + e + ">=1.1,\"grey\",\"distress\")),\"\")";
    return "IFERROR(" + e + ",\"\")";
}
