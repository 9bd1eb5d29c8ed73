// The table of figures: every ratio, the annualising factor, the growth
// inputs from the statements and the projection, each written once.
// A new figure is one line here; the screens, the reports and the
// workbook's live formulas all follow from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/figures.h"
#include "model/model.h"

// clang-format off
const RatioFigure ratiofig[17] = {
    {"debtequity", "Q(longdebt+totalculi;totstockeq)",    "debt_equity",                "times",
     "(Long-Term Debt + TOTAL CURRENT LIABILITIES) / TOTAL STOCKHOLDERS' EQUITY; other long-term liabilities are not counted", -1},
    {"timesint",   "Q(earnbef;intexpen)",                 "times_interest_earned",      "times",
     "Earnings Before Taxes / Interest Expense", 1},
    {"nwc",        "totcuras-totalculi",                  "net_working_capital",        "amount",
     "TOTAL CURRENT ASSETS - TOTAL CURRENT LIABILITIES", 1},
    {"nwcassets",  "Q(nwc;totalas)",                      "net_working_capital_assets", "fraction",
     "Net Working Capital / TOTAL ASSETS", 1},
    {"current",    "Q(totcuras;totalculi)",               "current_ratio",              "times",
     "TOTAL CURRENT ASSETS / TOTAL CURRENT LIABILITIES", 1},
    {"quick",      "Q(cash+marksec+netaccrec;totalculi)", "quick_ratio",                "times",
     "(Cash + Marketable Securities + Net Accounts Receivable) / TOTAL CURRENT LIABILITIES", 1},
    {"cashratio",  "Q(cash+marksec;totalculi)",           "cash_ratio",                 "times",
     "(Cash + Marketable Securities) / TOTAL CURRENT LIABILITIES", 1},
    {"recsales",   "Q(netaccrec;grossale*mult)",          "receivables_sales",          "fraction",
     "Net Accounts Receivable / (Sales x annualising factor)", -1},
    {"daysrec",    "recsales*365",                        "days_sales_in_receivables",  "days",
     "Receivables/Sales x 365", -1},
    {"paycogs",    "Q(accountpay;goodcost*mult)",         "payables_cost_of_goods",     "fraction",
     "Accounts Payable / (Cost of Goods Sold x annualising factor)", 0},
    {"dayspay",    "paycogs*365",                         "days_cost_in_payables",      "days",
     "Payables/Cost of Goods Sold x 365", 0},
    {"invturn",    "Q(goodcost*mult;inventory)",          "inventory_turnover",         "times",
     "Cost of Goods Sold x annualising factor / Inventory", 1},
    {"daysinv",    "Q(365;invturn)",                      "days_cost_in_inventory",     "days",
     "365 / Inventory Turnover", -1},
    {"salesfixed", "Q(grossale*mult;netprop)",            "sales_fixed_assets",         "times",
     "Sales x annualising factor / Net Property, Plant, and Equipment", 1},
    {"retsales",   "Q(earnaft;grossale)",                 "return_on_sales",            "fraction",
     "Earnings after Taxes / Sales, not annualised", 1},
    {"retassets",  "Q(earnaft*mult;totalas)",             "return_on_assets",           "fraction",
     "Earnings after Taxes x annualising factor / TOTAL ASSETS", 1},
    {"retequity",  "Q(earnaft*mult;totstockeq)",          "return_on_equity",           "fraction",
     "Earnings after Taxes x annualising factor / TOTAL STOCKHOLDERS' EQUITY", 1},
};

// Scales a period's flow to a year: a month's 100 becomes 1200, a quarter's 400, and any kind
// other than M or Q is left as it is.
const Figure factorfig = {"mult", "IF(kind=\"M\";12;IF(kind=\"Q\";4;1))"};

// Each formula reads statement names and fills Year1 only. Amounts earned or paid over the period
// are multiplied by mult, balances are not, and percent rates become fractions. curldeb leaves the
// current liabilities and joins the long-term debt, so the three debt rows still add up to
// totalculi+longdebt and nothing is counted twice.
const GrowFigure fromstmt[9] = {
    {GR_EQUITY,       0, "totstockeq"},
    {GR_CUR_LIAB,     0, "totalculi-curldeb-notes"},
    {GR_SHORT_DEBT,   0, "notes"},
    {GR_SHORT_RATE,   0, "sint/100"},
    {GR_LONG_DEBT,    0, "curldeb+longdebt"},
    {GR_LONG_RATE,    0, "lint/100"},
    {GR_GROSS_PROFIT, 0, "beforein*mult"},
    {GR_TAX,          0, "inctax*mult"},
    {GR_DIVIDENDS,    0, "divcash*mult"},
};

// Year1 has no year before it: what it carries over comes from the
// statements or the growth file.
const GrowFigure projection[19] = {
    {GR_REINVESTED,    1, "PREV(retained)"},
    {GR_EQUITY,        1, "reinvested+newequity+PREV(equity)"},
    {GR_NEW_DEBT,      1, "PREV(debtequity)*equity-PREV(totaldebt)"},
    {GR_CUR_LIAB,      1, "newdebt-(shortdebt-PREV(shortdebt))-(longdebt-PREV(longdebt))+PREV(curliab)"},
    {GR_TOTAL_DEBT,    0, "curliab+shortdebt+longdebt"},
    {GR_DEBT_EQUITY,   0, "Q(totaldebt;equity)"},
    {GR_ASSETS,        0, "equity+totaldebt"},
    {GR_RETURN_ASSETS, 0, "Q(YEAR1(grossprofit);YEAR1(assets))"},
    {GR_INTEREST,      0, "shortdebt*shortrate+longdebt*longrate"},
    {GR_GROSS_PROFIT,  1, "returnassets*assets"},
    {GR_PRETAX,        0, "grossprofit-interest"},
    {GR_TAX_RATE,      0, "Q(YEAR1(tax);YEAR1(pretax))"},
    {GR_TAX,           1, "pretax*taxrate"},
    {GR_AFTER_TAX,     0, "pretax-tax"},
    {GR_PAYOUT,        0, "Q(YEAR1(dividends);YEAR1(aftertax))"},
    {GR_DIVIDENDS,     1, "aftertax*payout"},
    {GR_RETAINED,      0, "aftertax-dividends"},
    {GR_RETURN_EQUITY, 0, "Q(aftertax;equity)"},
    {GR_GROWTH_RATE,   0, "(1-payout)*returnequity"},
};
// clang-format on

bool stmtname(std::string_view name, When when, Ref& out) {
    // Statement names are known for their own period alone, so PREV(cash) or YEAR1(cash) in these
    // tables fails to compile as an unknown name.
    if (when != When::same) return false;
    auto is = [&](Src s, int i) {
        out = {s, i, when};
        return true;
    };
    // The first match wins, lines before totals before ratios, so a name repeated in a later table
    // could not be reached here.
    for (int i = 0; i < 27; ++i)
        if (name == stmtline[i].name) return is(Src::line, i);
    for (int i = 0; i < 13; ++i)
        if (name == tottab[i].name) return is(Src::total, i);
    // All the ratios resolve, whatever the position of the formula that asks. The table's order
    // therefore has to put a ratio before those that use it, as nwc stands before nwcassets.
    for (int i = 0; i < 17; ++i)
        if (name == ratiofig[i].name) return is(Src::ratio, i);
    // Single values have no table behind them, so their index is just 0.
    if (name == "sint") return is(Src::sint, 0);
    if (name == "lint") return is(Src::lint, 0);
    if (name == "mult") return is(Src::factor, 0);
    if (name == "kind") return is(Src::kind, 0);
    return false;
}

// Here the period is accepted and passed on in the reference: PREV(equity) gives equity's row with
// When::prev, and the evaluation's Values must pick the year from it.
bool growthname(std::string_view name, When when, Ref& out) {
    for (int i = 0; i < GR_USED; ++i)
        if (name == growrow[i].name) {
            out = {Src::grow, i, when};
            return true;
        }
    return false;
}

namespace {

// A formula of the table that does not read is the program's own fault.
Code must(const char* text, Resolver resolve) {
    std::string why;
    Code c = compile(text, resolve, &why);
    // compile returns an empty Code only on failure, as a formula that reads has at least one
    // node.
    if (c.empty()) {
        std::fprintf(stderr, "korvanta: formula \"%s\": %s\n", text, why.c_str());
        std::abort();
    }
    return c;
}

// Keeps the table's order, so that entry i of the result is the code of table[i]. It works for
// each table type here, as it needs only a formula member.
template <size_t N, class F>
std::vector<Code> all(const F (&table)[N], Resolver resolve) {
    std::vector<Code> v;
    for (const F& f : table) v.push_back(must(f.formula, resolve));
    return v;
}

}  // namespace

// The whole table is compiled on the first call and kept until the program ends, so the reference
// stays good. A bad formula in one entry stops the program at the first request for any of them. k
// must be 0 to 16; it is not checked.
const Code& ratiocode(int k) {
    static const std::vector<Code> c = all(ratiofig, stmtname);
    return c[(size_t)k];
}
const Code& factorcode() {
    static const Code c = must(factorfig.formula, stmtname);
    return c;
}
// i is the position in fromstmt, not a growth row: the result belongs in row fromstmt[i].row.
const Code& fromstmtcode(int i) {
    static const std::vector<Code> c = all(fromstmt, stmtname);
    return c[(size_t)i];
}
// Compiled with the growth names, so longdebt or debtequity means a growth row here, but a
// statement line or a ratio in the tables above. As with fromstmt, i is a position; the row and
// the first year come from projection[i].
const Code& projcode(int i) {
    static const std::vector<Code> c = all(projection, growthname);
    return c[(size_t)i];
}
