// The further analysis's figures: each written once, in the language of the
// other figures, with how the reports name and show it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "model/formulas.h"
#include "model/further.h"
#include "model/model.h"

namespace {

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
    const char* formula;
    int form;
    const char* unit;
    bool peer = true;  // compared: false for a ratio shown again under another name
};

// A figure may name only those above it.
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
     "daysrec+daysinv-dayspay", FIG_DAYS, "days"},
    {"ebit_interest_cover", "Interest Cover (EBIT / Interest)", COVER,
     "Earnings Before Interest and Taxes / Interest Expense", "beforein/intexpen", FIG_TIMES, "times"},
    {"ebt_interest_cover", "Times Interest Earned (EBT / Interest)", COVER,
     "Earnings Before Taxes / Interest Expense, the ratio report's Times Interest Earned", "timesint", FIG_TIMES,
     "times", false},
    {"all_liabilities", "All Liabilities", COVER,
     "TOTAL CURRENT LIABILITIES + Long-Term Debt + Other Long-Term Liabilities", "totalculi+longdebt+othlong",
     FIG_AMOUNT, "amount"},
    {"debt_ratio", "Debt Ratio (All Liabilities / Assets)", COVER, "All Liabilities / TOTAL ASSETS",
     "all_liabilities/totalas", FIG_TIMES, "fraction"},
    {"equity_ratio", "Equity Ratio (Equity / Assets)", COVER, "TOTAL STOCKHOLDERS' EQUITY / TOTAL ASSETS",
     "totstockeq/totalas", FIG_TIMES, "fraction"},
    {"altman_x1", "X1 Working Capital / Assets", ALTMAN, "Net Working Capital / TOTAL ASSETS", "nwc/totalas", FIG_TIMES,
     "fraction"},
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

std::string trimlead(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

// The table without what compiling it adds, so that the resolver can
// name its figures while the table is compiled.
const std::vector<FigDef>& written() {
    static const std::vector<FigDef> made = [] {
        std::vector<FigDef> t;
        for (const Fixed& f : fixed)
            t.push_back({f.key, f.label, f.section, f.words, f.formula, f.form, f.unit, false, f.peer, {}});
        // Every line and total in the screens' order.
        std::vector<std::pair<int, std::pair<std::string, std::string>>> rows;
        for (const StmtLine& l : stmtline) rows.push_back({l.screen * 100 + l.row, {l.name, trimlead(l.label)}});
        for (const TotDef& d : tottab) rows.push_back({d.screen * 100 + d.row, {d.name, trimlead(d.label)}});
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, row] : rows) {
            const auto& [key, l] = row;
            bool income = at >= 200;
            t.push_back({"cs_" + key,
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
        for (const auto& [at, row] : rows) {
            const auto& [key, l] = row;
            t.push_back({"chg_" + key,
                         l,
                         CHANGE,
                         l + ": this period's less the period before's",
                         key + "-PREV(" + key + ")",
                         FIG_AMOUNT,
                         "amount",
                         true,
                         false,
                         {}});
            t.push_back({"chg_share_" + key,
                         l + " (share)",
                         CHANGE,
                         "the change / the size of the period before's " + l,
                         "(" + key + "-PREV(" + key + "))/ABS(PREV(" + key + "))",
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

struct Compiled {
    std::vector<FigDef> defs;
    std::vector<Code> code;
};

// A formula of the table that does not read, or that names a figure not
// above it, is the program's own fault.
[[noreturn]] void fault(const std::string& formula, const std::string& why) {
    std::fprintf(stderr, "korvanta: formula \"%s\": %s\n", formula.c_str(), why.c_str());
    std::abort();
}

const Compiled& compiled() {
    static const Compiled made = [] {
        Compiled c;
        c.defs = written();
        for (size_t k = 0; k < c.defs.size(); ++k) {
            FigDef& d = c.defs[k];
            std::string why;
            Code code = compile(d.expr.c_str(), furthername, &why);
            if (code.empty()) fault(d.expr, why);
            std::vector<std::string>& from = d.from;
            auto add = [&](const std::string& key) {
                if (std::find(from.begin(), from.end(), key) == from.end()) from.push_back(key);
            };
            for (const Node& n : code) {
                if (n.op != Node::REF) continue;
                const Ref& r = n.ref;
                if (r.src == Src::line) add(stmtline[r.index].name);
                if (r.src == Src::total) add(tottab[r.index].name);
                if (r.src == Src::ratio) add(ratiofig[r.index].key);
                if (r.src == Src::fig) {
                    if ((size_t)r.index >= k) fault(d.expr, "a figure not above it");
                    for (const std::string& s : c.defs[(size_t)r.index].from) add(s);
                }
                if (r.when == When::prev) d.change = true;
            }
            c.code.push_back(std::move(code));
        }
        return c;
    }();
    return made;
}

}  // namespace

const char* const figsections[] = {DUPONT, CYCLE, COVER, ALTMAN, COMMON, CHANGE};
const int nfigsections = 6;

const std::vector<FigDef>& figtable() { return compiled().defs; }

const Code& figcode(int k) { return compiled().code[(size_t)k]; }

bool furthername(std::string_view name, When when, Ref& out) {
    if (when == When::year1) return false;
    if (stmtname(name, When::same, out)) {
        out.when = when;
        return out.src == Src::line || out.src == Src::total || out.src == Src::ratio || out.src == Src::factor;
    }
    const std::vector<FigDef>& t = written();
    for (size_t k = 0; k < t.size(); ++k)
        if (name == t[k].key) {
            out = {Src::fig, (int)k, when};
            return true;
        }
    return false;
}
