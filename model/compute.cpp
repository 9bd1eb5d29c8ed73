// The computations shared by the screens and the reports: the statement
// totals, the ratios, the growth inputs from the statements and the growth
// projection, with the tables of labels and rows that show them.
#include <initializer_list>
#include <string_view>

#include "model/figures.h"
#include "model/model.h"

namespace {

constexpr int L(int k) { return k; }
constexpr int T(int k) { return TOTREF + k; }

// Indexes into fileorder.
enum {
    CASH,
    MARKSEC,
    ACCREC,
    DOUBTACC,
    INVENTORY,
    PREPAIDEX,
    OTHER,
    PROPPLEQ,
    ACCDEP,
    INVSUB,
    NOTES,
    ACCOUNTPAY,
    ACCRUED,
    LIOTHER,
    LONGDEBT,
    OTHLONG,
    COMMONST,
    RETAINED,
    GROSSALE,
    GOODCOST,
    OPERATE,
    DEPREC,
    INTEXPEN,
    INCTAX,
    DIVCASH,
    CURLDEB,
    OTHEREX
};

// Indexes into tottab.
enum {
    NETACCREC,
    TOTCURAS,
    NETPROP,
    TOTNONCUR,
    TOTALAS,
    TOTALCULI,
    TOTSTOCKEQ,
    TOTLIABEQ,
    MARGROSS,
    BEFOREIN,
    EARNBEF,
    EARNAFT,
    ERNAFDIV
};

// The statements' values of period t, as the table's formulas name them.
struct StmtValues final : Values {
    int t = 0;
    const float (*ratio)[3] = nullptr;
    char kind = 'A';
    long double value(const Ref& r) const override {
        switch (r.src) {
        case Src::line: return amount(fileorder[r.index]->t[t]);
        case Src::total: return tottab[r.index].v->v[t];
        case Src::ratio: return ratio ? ratio[r.index][t] : 0;
        case Src::sint: return amount(sint);
        case Src::lint: return amount(lint);
        case Src::factor: return mult;
        case Src::kind: return kind;
        case Src::grow:
        case Src::fig: break;
        }
        return 0;
    }
};

// The growth table's values of year c.
struct GrowValues final : Values {
    int c = 0;
    long double value(const Ref& r) const override {
        if (r.src != Src::grow) return 0;
        int y = r.when == When::year1 ? 0 : r.when == When::prev ? c - 1 : c;
        return y < 0 ? 0 : grow[r.index][y];
    }
};

}  // namespace

// ------------------------------------------------------------ set-up

char kindof(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    return letter == 'M' || letter == 'Q' ? letter : 'A';
}

int kindfactor(char kind) {
    StmtValues v;
    v.kind = kindof(kind);
    return (int)evaluate(factorcode(), v);
}

const char* kindname(char kind) {
    kind = kindof(kind);
    return kind == 'M' ? "monthly" : kind == 'Q' ? "quarterly" : "annual";
}

void takesetup() {
    // The letter stays as typed, only upper-cased: a save writes it back.
    if (report[0] >= 'a' && report[0] <= 'z') report[0] = (char)(report[0] - 'a' + 'A');
    mult = kindfactor(report[0]);
    rep = repof(re);
}

const char* const periodname[3] = {"Present Year", "Year 2", "Year 3"};
const int periodcol[3] = {43, 59, 70};

// ------------------------------------------------------------ statements

// Each term is a line (L) or an earlier total (T) with its sign; a total is
// summed left to right in extended precision and rounded once, so the order
// of the terms is part of the result.
const TotDef tottab[13] = {
    {"netaccrec", "Net Accounts Receivable", &netaccrec, 0, 6, 3, 2, {{L(ACCREC), 1}, {L(DOUBTACC), -1}}},
    {"totcuras",
     "TOTAL CURRENT ASSETS",
     &totcuras,
     0,
     11,
     1,
     6,
     {{L(CASH), 1}, {L(MARKSEC), 1}, {T(NETACCREC), 1}, {L(INVENTORY), 1}, {L(PREPAIDEX), 1}, {L(OTHER), 1}}},
    {"netprop", "Net Property, Plant, and Equipment", &netprop, 0, 16, 3, 2, {{L(PROPPLEQ), 1}, {L(ACCDEP), -1}}},
    {"totnoncur", "TOTAL NONCURRENT ASSETS", &totnoncur, 0, 19, 1, 2, {{L(INVSUB), 1}, {T(NETPROP), 1}}},
    {"totalas", "TOTAL ASSETS", &totalas, 0, 21, 1, 2, {{T(TOTCURAS), 1}, {T(TOTNONCUR), 1}}},
    {"totalculi",
     "TOTAL CURRENT LIABILITIES",
     &totalculi,
     1,
     9,
     1,
     5,
     {{L(NOTES), 1}, {L(ACCOUNTPAY), 1}, {L(ACCRUED), 1}, {L(LIOTHER), 1}, {L(CURLDEB), 1}}},
    {"totstockeq", "TOTAL STOCKHOLDERS' EQUITY", &totstockeq, 1, 17, 1, 2, {{L(COMMONST), 1}, {L(RETAINED), 1}}},
    {"totliabeq",
     "TOTAL LIABILITIES AND EQUITY",
     &totliabeq,
     1,
     19,
     1,
     4,
     {{T(TOTALCULI), 1}, {T(TOTSTOCKEQ), 1}, {L(LONGDEBT), 1}, {L(OTHLONG), 1}}},
    {"margross", "Gross Profit on Sales", &margross, 2, 5, 3, 2, {{L(GROSSALE), 1}, {L(GOODCOST), -1}}},
    {"beforein",
     "Earnings Before Interest and Taxes",
     &beforein,
     2,
     11,
     3,
     4,
     {{T(MARGROSS), 1}, {L(OPERATE), -1}, {L(DEPREC), 1}, {L(OTHEREX), -1}}},
    {"earnbef", "Earnings Before Taxes", &earnbef, 2, 14, 3, 2, {{T(BEFOREIN), 1}, {L(INTEXPEN), -1}}},
    {"earnaft", "Earnings after Taxes", &earnaft, 2, 17, 3, 2, {{T(EARNBEF), 1}, {L(INCTAX), -1}}},
    {"ernafdiv", "Earnings After Dividends", &ernafdiv, 2, 20, 3, 2, {{T(EARNAFT), 1}, {L(DIVCASH), -1}}},
};

// In the data file's order.
const StmtLine stmtline[27] = {
    {"cash", "Cash", 0, 2},
    {"marksec", "Marketable Securities", 0, 3},
    {"accrec", "Accounts Receivable", 0, 4},
    {"doubtacc", "Less: Allowance for Doubtful Accounts", 0, 5},
    {"inventory", "Inventory", 0, 7},
    {"prepaidex", "Prepaid Expenses", 0, 8},
    {"other", "Other Current Assets", 0, 9},
    {"proppleq", "Property, Plant, and Equipment", 0, 14},
    {"accdep", "Less: Accumulated Depreciation", 0, 15},
    {"invsub", "Other Non-Current Assets", 0, 17},
    {"notes", "Short-Term Debt", 1, 3},
    {"accountpay", "Accounts Payable", 1, 5},
    {"accrued", "Accrued Expenses", 1, 6},
    {"liother", "Other Current Liabilities", 1, 7},
    {"longdebt", "Long-Term Debt", 1, 11},
    {"othlong", "Other Long-Term Liabilities", 1, 12},
    {"commonst", "Common Stock or Capital Investment", 1, 14},
    {"retained", "Retained Earnings", 1, 15},
    {"grossale", "Sales", 2, 2},
    {"goodcost", "Cost of Goods Sold", 2, 3},
    {"operate", "Operating Expenses", 2, 7},
    {"deprec", "Interest and Other Income", 2, 9},
    {"intexpen", "Interest Expense", 2, 12},
    {"inctax", "Income Taxes", 2, 15},
    {"divcash", "Cash Dividends", 2, 18},
    {"curldeb", "Current Long-Term Debt", 1, 4},
    {"otherex", "Other Expenses", 2, 8},
};

const StmtHead stmthead[6] = {
    {0, 1, 1, "CURRENT ASSETS"},
    {0, 13, 1, "NONCURRENT ASSETS"},
    {1, 2, 1, "CURRENT LIABILITIES"},
    {1, 13, 1, "STOCKHOLDER'S EQUITY"},
    {2, 21, 3, "                Short-Term Interest Rate"},
    {2, 22, 3, "                Long-Term Interest Rate"},
};

const char* const screenname[3] = {"ASSETS", "LIABILITIES", "INCOME STATEMENT"};

long double termval(const TotTerm& term, int t) {
    if (term.ref >= TOTREF) return tottab[term.ref - TOTREF].v->v[t];
    return amount(fileorder[term.ref]->t[t]);
}

void comptot(YearTotals& yt) {
    for (const TotDef& d : tottab) {
        if (d.v != &yt) continue;
        for (int t = 0; t < periods(); ++t) {
            long double s = termval(d.terms[0], t);
            if (d.terms[0].sign < 0) s = -s;
            for (int k = 1; k < d.nterms; ++k) {
                if (d.terms[k].sign < 0) s -= termval(d.terms[k], t);
                else s += termval(d.terms[k], t);
            }
            yt.v[t] = tofloat(s);
        }
        return;
    }
}

void alltot() {
    for (const TotDef& d : tottab) comptot(*d.v);
}

// ------------------------------------------------------------ ratios

const char* const ratlabel[17] = {
    "Debt/Equity Ratio",
    "Times Interest Earned",
    "Net Working Capital",
    "Net Working Capital/Assets",
    "Current Ratio",
    "Quick Ratio",
    "Cash Ratio",
    "Receivables/Sales (Annualized)",
    "Days Sales in Receivables",
    "Payables/Cost of Goods Sold (Annualized)",
    "Days Cost of Goods Sold in Payables",
    "Inventory Turnover (Annualized)",
    "Days Cost of Goods Sold in Inventory",
    "Sales/Fixed Assets (Annualized)",
    "Return on Sales",
    "Return on Total Assets",
    "Return on Stockholders' Equity",
};
const int ratrow[17] = {2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21};

const RatHead rathead[4] = {
    {1, "INDICATORS OF SOLVENCY"},
    {4, "INDICATORS OF LIQUIDITY"},
    {10, "FUNDS MANAGEMENT RATIOS"},
    {18, "PROFITABILITY RATIOS (Annualized)"},
};

// An amount or a count of days is shown whole, a multiple or a fraction
// with decimals.
bool ratwhole(int k) {
    std::string_view unit = ratiofig[k].unit;
    return unit == "amount" || unit == "days";
}

const char* ratgroup(int k) {
    const char* g = rathead[0].text;
    for (const RatHead& h : rathead)
        if (h.row < ratrow[k]) g = h.text;
    return g;
}

void calcrat(float ratio[17][3]) {
    for (int k = 0; k < 17; k++)
        for (int t = 0; t < 3; t++) ratio[k][t] = 0;
    StmtValues v;
    v.ratio = ratio;
    for (v.t = 0; v.t < periods(); v.t++)
        for (int k = 0; k < 17; k++) ratio[k][v.t] = tofloat(evaluate(ratiocode(k), v));
}

// ------------------------------------------------------------ growth

void growstore(int r, int c, long double v) {
    if (grow_percent(r) && growrow[r].input != GROW_COMPUTED) v /= 100;
    grow[r][c] = tofloat(v);
}

void growfill() {
    auto pass = [](int r, int c) { growstore(r, c, grow[r][c]); };
    grow[GR_NEW_EQUITY][0] = 0;
    for (int c = 1; c < 5; c++) pass(GR_NEW_EQUITY, c);
    for (int r = GR_SHORT_DEBT; r <= GR_LONG_RATE; r++)
        for (int c = 0; c < 5; c++) pass(r, c);
    grow[GR_NEW_DEBT][0] = 0;
    for (int r : GROW_PRESENT) pass(r, 0);
}

// The present-year figures of the statements, income figures annualised.
void fromfin() {
    StmtValues v;
    for (int i = 0; i < 9; ++i) grow[fromstmt[i].row][0] = tofloat(evaluate(fromstmtcode(i), v));
    grow[GR_NEW_EQUITY][0] = 0;
    yrmult();
}

// Each year in turn; the rates and returns are fractions until the year is
// done, then rest in percent.
int grproj() {
    grow[GR_REINVESTED][0] = 0;
    GrowValues v;
    for (v.c = 0; v.c < 5; v.c++) {
        for (int i = 0; i < 19; ++i)
            if (v.c >= projection[i].from) grow[projection[i].row][v.c] = tofloat(evaluate(projcode(i), v));
        for (int r = 0; r < GR_USED; ++r)
            if (growrow[r].percent) grow[r][v.c] = tofloat(grow[r][v.c] * 100.0L);
    }
    return 0;
}

const char* const glabel[41] = {
    "EQUITY",
    "  New Equity",
    "  Reinvested Equity",
    "  Total Equity",
    "",
    "Affordable New Debt",
    "",
    "DEBT",
    "  Current Liabilities",
    "  Short-Term Debt",
    "  Interest Rate",
    "  Long-Term Debt",
    "  Interest Rate",
    "",
    "Total Debt",
    "",
    "Debt Equity Ratio",
    "",
    "Total Assets",
    "Gross Profits",
    "Return on Assets",
    "",
    "Interest Expense",
    "",
    "Tax Rate",
    "",
    "Tax Expense",
    "",
    "Profit after Tax",
    "",
    "Dividend Payout %",
    "Dividends Paid",
    "",
    "Earnings Reinvested",
    "",
    "Net Return on Equity",
    "",
    "Sustainable Growth Rate",
    "",
    "",
    "",
};

const GLine grline[2][19] = {
    {{-1, 0},
     {GR_NEW_EQUITY, 0},
     {GR_REINVESTED, 0},
     {GR_EQUITY, 0},
     {-1, 0},
     {GR_NEW_DEBT, 0},
     {-1, 0},
     {-1, 0},
     {GR_CUR_LIAB, 0},
     {GR_SHORT_DEBT, 0},
     {GR_SHORT_RATE, '%'},
     {GR_LONG_DEBT, 0},
     {GR_LONG_RATE, '%'},
     {-1, 0},
     {GR_TOTAL_DEBT, 0},
     {-1, 0},
     {GR_DEBT_EQUITY, 2},
     {-1, 0},
     {GR_ASSETS, 0}},
    {{GR_GROSS_PROFIT, 0},
     {GR_RETURN_ASSETS, '%'},
     {-1, 0},
     {GR_INTEREST, 0},
     {-1, 0},
     {GR_TAX_RATE, '%'},
     {-1, 0},
     {GR_TAX, 0},
     {-1, 0},
     {GR_AFTER_TAX, 0},
     {-1, 0},
     {GR_PAYOUT, '%'},
     {GR_DIVIDENDS, 0},
     {-1, 0},
     {GR_RETAINED, 0},
     {-1, 0},
     {GR_RETURN_EQUITY, '%'},
     {-1, 0},
     {GR_GROWTH_RATE, '%'}},
};

const char* const gscreenname[2] = {"CAPITALIZATION", "PROFITABILITY"};

const char* const gheading[2] = {
    "CAPITALIZATION             Year1     Year2     Year3     Year4     Year5",
    "PROFITABILITY              Year1     Year2     Year3     Year4     Year5",
};

int periods() { return rep < 0 ? 0 : rep > 3 ? 3 : rep; }

int yrmult() {
    const auto& rows = GROW_YEARLY;
    for (int r : rows)
        for (int c = 1; c < 5; c++) grow[r][c] = grow[r][c - 1];
    return 0;
}
