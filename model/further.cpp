// The further analysis's figures: each written once, in the language of the
// other figures, with how the reports name and show it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <utility>

#include "model/figures.h"
#include "model/further.h"
#include "model/model.h"

namespace {

const char* const DUPONT = "DUPONT ANALYSIS (Annualized)";
const char* const CYCLE = "CASH CONVERSION CYCLE";
const char* const COVER = "INTEREST COVER AND LEVERAGE";
const char* const ALTMAN = "ALTMAN Z'' SCORE (non-manufacturing)";
const char* const DUPONT5 = "DUPONT, FIVE FACTORS (Annualized)";
const char* const AVERAGE = "ON AVERAGE BALANCES (Annualized)";
const char* const OPERATING = "CASH FLOWS: OPERATING (derived)";
const char* const INVESTING = "CASH FLOWS: INVESTING";
const char* const FINANCING = "CASH FLOWS: FINANCING";
const char* const CASH = "CASH FLOWS: CHANGE IN CASH";
const char* const CASHRATIOS = "CASH FLOW RATIOS (Annualized)";
const char* const PIOTROSKI = "PIOTROSKI F-SCORE";
const char* const BENEISH = "BENEISH M-SCORE (eight variables)";
const char* const OWN = "YOUR OWN FIGURES";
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
    bool peer = true;   // compared: false for a ratio shown again under another name
    bool flow = false;  // a period's flow: held only where the period before is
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
    // Five factors: the tax and interest burdens split the net margin.
    {"dupont_tax_burden", "Tax Burden (EAT / EBT)", DUPONT5, "Earnings after Taxes / Earnings Before Taxes",
     "earnaft/earnbef", FIG_TIMES, "fraction"},
    {"dupont_interest_burden", "Interest Burden (EBT / EBIT)", DUPONT5,
     "Earnings Before Taxes / Earnings Before Interest and Taxes", "earnbef/beforein", FIG_TIMES, "fraction"},
    {"dupont_ebit_margin", "EBIT Margin", DUPONT5, "Earnings Before Interest and Taxes / Sales", "beforein/grossale",
     FIG_TIMES, "fraction"},
    {"dupont5_asset_turnover", "Asset Turnover (Annualized)", DUPONT5, "the DuPont analysis's Asset Turnover",
     "dupont_asset_turnover", FIG_TIMES, "times", false},
    {"dupont5_equity_multiplier", "Equity Multiplier", DUPONT5, "the DuPont analysis's Equity Multiplier",
     "dupont_equity_multiplier", FIG_TIMES, "times", false},
    {"dupont5_return_on_equity", "Return on Equity (five factors)", DUPONT5,
     "Tax Burden x Interest Burden x EBIT Margin x Asset Turnover x Equity Multiplier",
     "dupont_tax_burden*dupont_interest_burden*dupont_ebit_margin*dupont5_asset_turnover*dupont5_equity_multiplier",
     FIG_TIMES, "fraction"},
    // Days in inventory as inventory over cost, so that a business without
    // inventory has none rather than an undefined cycle.
    {"cash_conversion_cycle", "Cash Conversion Cycle (days)", CYCLE,
     "Days Sales in Receivables + Inventory x 365 / (Cost of Goods Sold x annualising factor) - Days Cost of Goods "
     "Sold in Payables",
     "daysrec+inventory*365/(goodcost*mult)-dayspay", FIG_DAYS, "days"},
    // The average of the opening and closing balance, as analysts take it.
    {"return_on_assets_avg", "Return on Average Total Assets", AVERAGE,
     "Earnings after Taxes x annualising factor / the average of this and the period before's TOTAL ASSETS",
     "earnaft*mult/((totalas+PREV(totalas))/2)", FIG_TIMES, "fraction"},
    {"return_on_equity_avg", "Return on Average Equity", AVERAGE,
     "Earnings after Taxes x annualising factor / the average of this and the period before's TOTAL STOCKHOLDERS' "
     "EQUITY",
     "earnaft*mult/((totstockeq+PREV(totstockeq))/2)", FIG_TIMES, "fraction"},
    {"asset_turnover_avg", "Asset Turnover on Average Assets", AVERAGE,
     "Sales x annualising factor / the average of this and the period before's TOTAL ASSETS",
     "grossale*mult/((totalas+PREV(totalas))/2)", FIG_TIMES, "times"},
    {"inventory_turnover_avg", "Inventory Turnover on Average Inventory", AVERAGE,
     "Cost of Goods Sold x annualising factor / the average of this and the period before's Inventory",
     "goodcost*mult/((inventory+PREV(inventory))/2)", FIG_TIMES, "times"},
    {"sales_fixed_assets_avg", "Sales / Average Fixed Assets", AVERAGE,
     "Sales x annualising factor / the average of this and the period before's NET PROPERTY",
     "grossale*mult/((netprop+PREV(netprop))/2)", FIG_TIMES, "times"},
    {"days_sales_in_receivables_avg", "Days Sales in Average Receivables", AVERAGE,
     "the average of this and the period before's Net Accounts Receivable x 365 / (Sales x annualising factor)",
     "(netaccrec+PREV(netaccrec))/2*365/(grossale*mult)", FIG_DAYS, "days"},
    {"days_cost_in_payables_avg", "Days Cost in Average Payables", AVERAGE,
     "the average of this and the period before's Accounts Payable x 365 / (Cost of Goods Sold x annualising "
     "factor)",
     "(accountpay+PREV(accountpay))/2*365/(goodcost*mult)", FIG_DAYS, "days"},
    {"days_cost_in_inventory_avg", "Days Cost in Average Inventory", AVERAGE,
     "the average of this and the period before's Inventory x 365 / (Cost of Goods Sold x annualising factor)",
     "(inventory+PREV(inventory))/2*365/(goodcost*mult)", FIG_DAYS, "days"},
    {"cash_conversion_cycle_avg", "Cash Conversion Cycle on Averages", AVERAGE,
     "Days Sales in Average Receivables + Days Cost in Average Inventory - Days Cost in Average Payables",
     "days_sales_in_receivables_avg+days_cost_in_inventory_avg-days_cost_in_payables_avg", FIG_DAYS, "days"},
    {"ebit_interest_cover", "Interest Cover (EBIT / Interest)", COVER,
     "Earnings Before Interest and Taxes / Interest Expense", "beforein/intexpen", FIG_TIMES, "times"},
    {"ebt_interest_cover", "Times Interest Earned (EBT / Interest)", COVER,
     "Earnings Before Taxes / Interest Expense, the ratio report's Times Interest Earned", "timesint", FIG_TIMES,
     "times", false},
    {"all_liabilities", "All Liabilities", COVER,
     "TOTAL CURRENT LIABILITIES + Long-Term Debt + Other Long-Term Liabilities", "totalculi+longdebt+othlong",
     FIG_AMOUNT, "amount"},
    {"interest_bearing_debt", "Interest-Bearing Debt", COVER,
     "Short-Term Debt + Current Long-Term Debt + Long-Term Debt", "notes+curldeb+longdebt", FIG_AMOUNT, "amount"},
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
    {"altman_zone", "Zone", ALTMAN, "", "altman_z", FIG_ZONE, "zone"},  // its words from zones
    // The statement of cash flows by the indirect method, from the change in
    // each balance: gross property is what is bought, since the change in
    // accumulated depreciation is the depreciation added back.
    {"cf_earnings", "Earnings after Taxes", OPERATING, "Earnings after Taxes", "earnaft", FIG_AMOUNT, "amount", false,
     true},
    {"cf_depreciation", "Add: Depreciation", OPERATING, "the increase in Less: Accumulated Depreciation",
     "accdep-PREV(accdep)", FIG_AMOUNT, "amount", false},
    {"cf_receivables", "Decrease in Receivables", OPERATING,
     "the period before's Net Accounts Receivable less this period's", "PREV(netaccrec)-netaccrec", FIG_AMOUNT,
     "amount", false},
    {"cf_inventory", "Decrease in Inventory", OPERATING, "the period before's Inventory less this period's",
     "PREV(inventory)-inventory", FIG_AMOUNT, "amount", false},
    {"cf_prepaid", "Decrease in Prepaid Expenses", OPERATING, "the period before's Prepaid Expenses less this period's",
     "PREV(prepaidex)-prepaidex", FIG_AMOUNT, "amount", false},
    {"cf_other_current", "Decrease in Other Current Assets", OPERATING,
     "the period before's Other Current Assets less this period's", "PREV(other)-other", FIG_AMOUNT, "amount", false},
    {"cf_payables", "Increase in Accounts Payable", OPERATING, "the increase in Accounts Payable",
     "accountpay-PREV(accountpay)", FIG_AMOUNT, "amount", false},
    {"cf_accrued", "Increase in Accrued Expenses", OPERATING, "the increase in Accrued Expenses",
     "accrued-PREV(accrued)", FIG_AMOUNT, "amount", false},
    {"cf_other_current_liab", "Increase in Other Current Liabilities", OPERATING,
     "the increase in Other Current Liabilities", "liother-PREV(liother)", FIG_AMOUNT, "amount", false},
    {"operating_cash_flow", "Net Cash from Operating Activities", OPERATING,
     "Earnings after Taxes + Depreciation + the decreases in the current assets but cash and securities + the "
     "increases in the current liabilities but debt",
     "cf_earnings+cf_depreciation+cf_receivables+cf_inventory+cf_prepaid+cf_other_current+cf_payables+cf_accrued+cf_"
     "other_current_liab",
     FIG_AMOUNT, "amount", true},
    {"cf_property", "Decrease in Property, Plant, and Equipment", INVESTING,
     "the period before's Property, Plant, and Equipment (gross) less this period's", "PREV(proppleq)-proppleq",
     FIG_AMOUNT, "amount", false},
    {"cf_other_noncurrent", "Decrease in Other Non-Current Assets", INVESTING,
     "the period before's Other Non-Current Assets less this period's", "PREV(invsub)-invsub", FIG_AMOUNT, "amount",
     false},
    {"cf_securities", "Decrease in Marketable Securities", INVESTING,
     "the period before's Marketable Securities less this period's", "PREV(marksec)-marksec", FIG_AMOUNT, "amount",
     false},
    {"investing_cash_flow", "Net Cash from Investing Activities", INVESTING,
     "the decreases in Property, Plant, and Equipment, Other Non-Current Assets and Marketable Securities",
     "cf_property+cf_other_noncurrent+cf_securities", FIG_AMOUNT, "amount", true},
    {"cf_short_debt", "Increase in Short-Term Debt", FINANCING, "the increase in Short-Term Debt", "notes-PREV(notes)",
     FIG_AMOUNT, "amount", false},
    {"cf_current_long_debt", "Increase in Current Long-Term Debt", FINANCING, "the increase in Current Long-Term Debt",
     "curldeb-PREV(curldeb)", FIG_AMOUNT, "amount", false},
    {"cf_long_debt", "Increase in Long-Term Debt", FINANCING, "the increase in Long-Term Debt",
     "longdebt-PREV(longdebt)", FIG_AMOUNT, "amount", false},
    {"cf_other_long", "Increase in Other Long-Term Liabilities", FINANCING,
     "the increase in Other Long-Term Liabilities", "othlong-PREV(othlong)", FIG_AMOUNT, "amount", false},
    {"cf_common_stock", "Increase in Common Stock", FINANCING, "the increase in Common Stock or Capital Investment",
     "commonst-PREV(commonst)", FIG_AMOUNT, "amount", false},
    {"cf_dividends", "Cash Dividends Paid", FINANCING, "- Cash Dividends", "0-divcash", FIG_AMOUNT, "amount", false,
     true},
    {"financing_cash_flow", "Net Cash from Financing Activities", FINANCING,
     "the increases in debt, other long-term liabilities and common stock - Cash Dividends",
     "cf_short_debt+cf_current_long_debt+cf_long_debt+cf_other_long+cf_common_stock+cf_dividends", FIG_AMOUNT, "amount",
     true},
    {"cash_flow_other", "Other Changes in Equity and Balance", CASH,
     "Net Change in Cash - Net Cash from Operating, Investing and Financing Activities: retained earnings that "
     "earnings and dividends do not explain, and any change in the imbalance of the balance sheet",
     "cash-PREV(cash)-operating_cash_flow-investing_cash_flow-financing_cash_flow", FIG_AMOUNT, "amount", true},
    {"cash_change", "Net Change in Cash", CASH, "this period's Cash less the period before's", "cash-PREV(cash)",
     FIG_AMOUNT, "amount", true},
    {"cash_opening", "Cash at Beginning of Period", CASH, "the period before's Cash", "PREV(cash)", FIG_AMOUNT,
     "amount", false},
    {"cash_closing", "Cash at End of Period", CASH, "Cash at Beginning of Period + Net Change in Cash",
     "cash_opening+cash_change", FIG_AMOUNT, "amount", false},
    {"free_cash_flow", "Free Cash Flow", CASHRATIOS,
     "Net Cash from Operating Activities - the increase in Property, Plant, and Equipment",
     "operating_cash_flow+cf_property", FIG_AMOUNT, "amount"},
    {"operating_cash_flow_ratio", "Operating Cash Flow Ratio", CASHRATIOS,
     "Net Cash from Operating Activities x annualising factor / TOTAL CURRENT LIABILITIES",
     "operating_cash_flow*mult/totalculi", FIG_TIMES, "times"},
    {"cash_flow_to_debt", "Cash Flow to Debt", CASHRATIOS,
     "Net Cash from Operating Activities x annualising factor / Interest-Bearing Debt",
     "operating_cash_flow*mult/interest_bearing_debt", FIG_TIMES, "times"},
    {"cash_flow_to_earnings", "Cash Flow to Earnings", CASHRATIOS,
     "Net Cash from Operating Activities / Earnings after Taxes", "operating_cash_flow/earnaft", FIG_TIMES, "times"},
    {"ebitda", "EBITDA", CASHRATIOS, "Earnings Before Interest and Taxes + Depreciation", "beforein+cf_depreciation",
     FIG_AMOUNT, "amount"},
    {"ebitda_margin", "EBITDA Margin", CASHRATIOS, "EBITDA / Sales", "ebitda/grossale", FIG_TIMES, "fraction"},
    {"debt_to_ebitda", "Debt / EBITDA", CASHRATIOS, "Interest-Bearing Debt / (EBITDA x annualising factor)",
     "interest_bearing_debt/(ebitda*mult)", FIG_TIMES, "times"},
    // Piotroski (2000): each signal 1 or 0, n/a where it needs a period the
    // file does not hold; the score counts those it has.
    {"piotroski_roa", "ROA on Opening Assets", PIOTROSKI, "Earnings after Taxes / the period before's TOTAL ASSETS",
     "earnaft/PREV(totalas)", FIG_TIMES, "fraction", false},
    {"piotroski_f_roa", "F1 Return on Assets Positive", PIOTROSKI, "1 when ROA on Opening Assets is above 0",
     "POS(piotroski_roa)", FIG_AMOUNT, "signal", false},
    {"piotroski_cfo", "CFO on Opening Assets", PIOTROSKI,
     "Net Cash from Operating Activities / the period before's TOTAL ASSETS", "operating_cash_flow/PREV(totalas)",
     FIG_TIMES, "fraction", false},
    {"piotroski_f_cfo", "F2 Operating Cash Flow Positive", PIOTROSKI, "1 when CFO on Opening Assets is above 0",
     "POS(piotroski_cfo)", FIG_AMOUNT, "signal", false},
    {"piotroski_f_droa", "F3 Return on Assets Rising", PIOTROSKI,
     "1 when ROA on Opening Assets is above the period before's", "POS(piotroski_roa-PREV(piotroski_roa))", FIG_AMOUNT,
     "signal", false},
    {"piotroski_f_accrual", "F4 Cash Flow above Earnings", PIOTROSKI,
     "1 when CFO on Opening Assets is above ROA on Opening Assets", "POS(piotroski_cfo-piotroski_roa)", FIG_AMOUNT,
     "signal", false},
    {"piotroski_leverage", "Long-Term Debt / Average Assets", PIOTROSKI,
     "Long-Term Debt / the average of this and the period before's TOTAL ASSETS",
     "longdebt/((totalas+PREV(totalas))/2)", FIG_TIMES, "fraction", false},
    {"piotroski_f_lever", "F5 Leverage Falling", PIOTROSKI,
     "1 when Long-Term Debt / Average Assets is below the period before's",
     "POS(PREV(piotroski_leverage)-piotroski_leverage)", FIG_AMOUNT, "signal", false},
    {"piotroski_f_liquid", "F6 Current Ratio Rising", PIOTROSKI,
     "1 when the Current Ratio is above the period before's", "POS(current-PREV(current))", FIG_AMOUNT, "signal",
     false},
    {"piotroski_f_eq_offer", "F7 No New Common Stock", PIOTROSKI,
     "1 when Common Stock or Capital Investment is not above the period before's", "1-POS(commonst-PREV(commonst))",
     FIG_AMOUNT, "signal", false},
    {"piotroski_f_margin", "F8 Gross Margin Rising", PIOTROSKI,
     "1 when Gross Profit on Sales / Sales is above the period before's",
     "POS(margross/grossale-PREV(margross)/PREV(grossale))", FIG_AMOUNT, "signal", false},
    {"piotroski_turnover", "Sales / Opening Assets", PIOTROSKI, "Sales / the period before's TOTAL ASSETS",
     "grossale/PREV(totalas)", FIG_TIMES, "times", false},
    {"piotroski_f_turn", "F9 Asset Turnover Rising", PIOTROSKI,
     "1 when Sales / Opening Assets is above the period before's", "POS(piotroski_turnover-PREV(piotroski_turnover))",
     FIG_AMOUNT, "signal", false},
    {"piotroski_signals", "Signals Counted", PIOTROSKI, "the signals F1 to F9 that are not n/a",
     "HELD(piotroski_f_roa)+HELD(piotroski_f_cfo)+HELD(piotroski_f_droa)+HELD(piotroski_f_accrual)+HELD(piotroski_f_"
     "lever)+HELD(piotroski_f_liquid)+HELD(piotroski_f_eq_offer)+HELD(piotroski_f_margin)+HELD(piotroski_f_turn)",
     FIG_AMOUNT, "signals"},
    {"piotroski_f", "F-Score", PIOTROSKI, "the sum of the signals F1 to F9 that are not n/a",
     "N(piotroski_f_roa)+N(piotroski_f_cfo)+N(piotroski_f_droa)+N(piotroski_f_accrual)+N(piotroski_f_lever)+N("
     "piotroski_f_liquid)+N(piotroski_f_eq_offer)+N(piotroski_f_margin)+N(piotroski_f_turn)",
     FIG_OUTOF, "score"},
    // Beneish (1999): Operating Expenses stand for SG&A, the change in
    // accumulated depreciation for the period's depreciation.
    {"beneish_dsri", "DSRI Receivables Index", BENEISH,
     "(Net Accounts Receivable / Sales) / the period before's (Net Accounts Receivable / Sales)",
     "netaccrec/grossale/(PREV(netaccrec)/PREV(grossale))", FIG_TIMES, "times", false},
    {"beneish_gmi", "GMI Gross Margin Index", BENEISH,
     "the period before's (Gross Profit on Sales / Sales) / (Gross Profit on Sales / Sales)",
     "PREV(margross)/PREV(grossale)/(margross/grossale)", FIG_TIMES, "times", false},
    {"beneish_aqi", "AQI Asset Quality Index", BENEISH,
     "(1 - (TOTAL CURRENT ASSETS + Net Property) / TOTAL ASSETS) / the period before's",
     "(1-(totcuras+netprop)/totalas)/(1-(PREV(totcuras)+PREV(netprop))/PREV(totalas))", FIG_TIMES, "times", false},
    {"beneish_sgi", "SGI Sales Growth Index", BENEISH, "Sales / the period before's Sales", "grossale/PREV(grossale)",
     FIG_TIMES, "times", false},
    {"beneish_depi", "DEPI Depreciation Index", BENEISH,
     "the period before's (Depreciation / (Depreciation + Net Property)) / this period's",
     "PREV(cf_depreciation)/(PREV(cf_depreciation)+PREV(netprop))/(cf_depreciation/(cf_depreciation+netprop))",
     FIG_TIMES, "times", false},
    {"beneish_sgai", "SGAI Operating Expenses Index", BENEISH,
     "(Operating Expenses / Sales) / the period before's (Operating Expenses / Sales)",
     "operate/grossale/(PREV(operate)/PREV(grossale))", FIG_TIMES, "times", false},
    {"beneish_lvgi", "LVGI Leverage Index", BENEISH,
     "((TOTAL CURRENT LIABILITIES + Long-Term Debt) / TOTAL ASSETS) / the period before's",
     "(totalculi+longdebt)/totalas/((PREV(totalculi)+PREV(longdebt))/PREV(totalas))", FIG_TIMES, "times", false},
    {"beneish_tata", "TATA Accruals / Assets", BENEISH,
     "(Earnings after Taxes - Net Cash from Operating Activities) / TOTAL ASSETS",
     "(earnaft-operating_cash_flow)/totalas", FIG_TIMES, "fraction", false},
    {"beneish_m", "M-Score", BENEISH,
     "-4.84 + 0.920 DSRI + 0.528 GMI + 0.404 AQI + 0.892 SGI + 0.115 DEPI - 0.172 SGAI + 4.679 TATA - 0.327 LVGI",
     "0-4.84+0.920*beneish_dsri+0.528*beneish_gmi+0.404*beneish_aqi+0.892*beneish_sgi+0.115*beneish_depi-0.172*"
     "beneish_sgai+4.679*beneish_tata-0.327*beneish_lvgi",
     FIG_TIMES, "score"},
    {"beneish_likely", "Likely Manipulator (above -1.78)", BENEISH, "1 when the M-Score is above -1.78",
     "POS(beneish_m+1.78)", FIG_AMOUNT, "signal", false},
};

// Which way a figure is better, for compare's ranks; a figure not named
// here is neither (its size says nothing good or bad by itself).
const struct {
    const char* key;
    int direction;
} better[] = {
    {"dupont_net_margin", 1},
    {"dupont_asset_turnover", 1},
    {"dupont_return_on_equity", 1},
    {"dupont_tax_burden", 1},
    {"dupont_interest_burden", 1},
    {"dupont_ebit_margin", 1},
    {"dupont5_return_on_equity", 1},
    {"cash_conversion_cycle", -1},
    {"return_on_assets_avg", 1},
    {"return_on_equity_avg", 1},
    {"asset_turnover_avg", 1},
    {"inventory_turnover_avg", 1},
    {"sales_fixed_assets_avg", 1},
    {"days_sales_in_receivables_avg", -1},
    {"days_cost_in_inventory_avg", -1},
    {"cash_conversion_cycle_avg", -1},
    {"ebit_interest_cover", 1},
    {"debt_ratio", -1},
    {"equity_ratio", 1},
    {"altman_x1", 1},
    {"altman_x2", 1},
    {"altman_x3", 1},
    {"altman_x4", 1},
    {"altman_z", 1},
    {"operating_cash_flow", 1},
    {"free_cash_flow", 1},
    {"operating_cash_flow_ratio", 1},
    {"cash_flow_to_debt", 1},
    {"cash_flow_to_earnings", 1},
    {"ebitda", 1},
    {"ebitda_margin", 1},
    {"debt_to_ebitda", -1},
    {"piotroski_f", 1},
    {"beneish_m", -1},
};

// The bound as a float, as the score is held.
float zonebound(const Zone& z) { return (float)amount(z.bound); }

std::string trimlead(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

// The table without what compiling it adds, so that the resolver can
// name its figures while the table is compiled.
const std::vector<FigDef>& written() {
    static const std::vector<FigDef> made = [] {
        std::vector<FigDef> t;
        for (const Fixed& f : fixed) {
            t.push_back({f.key,
                         f.label,
                         f.section,
                         f.form == FIG_ZONE ? zonewords() : f.words,
                         f.formula,
                         f.form,
                         f.unit,
                         f.flow,
                         f.peer,
                         {}});
            for (const auto& b : better)
                if (t.back().key == b.key) t.back().direction = b.direction;
        }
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

// A person's own figures, in an order in which each names only those
// before it; set before the table is first compiled.
std::vector<FigDef>& ownlist() {
    static std::vector<FigDef> own;
    return own;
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
        c.defs.insert(c.defs.end(), ownlist().begin(), ownlist().end());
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
                    // A figure over a flow is itself one.
                    if (c.defs[(size_t)r.index].change) d.change = true;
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

const char* const figsections[] = {DUPONT,    DUPONT5, CYCLE,      AVERAGE,   COVER,   ALTMAN, OPERATING, INVESTING,
                                   FINANCING, CASH,    CASHRATIOS, PIOTROSKI, BENEISH, COMMON, CHANGE,    OWN};
const int nfigsections = sizeof figsections / sizeof figsections[0];
const int figcommon = nfigsections - 3, figchange = nfigsections - 2;

const Zone zones[3] = {{"safe", "2.6", false}, {"grey", "1.1", true}, {"distress", nullptr, false}};

const char* zonename(float z) {
    if (std::isnan(z)) return "";
    for (const Zone& d : zones)
        if (!d.bound || (d.from ? z >= zonebound(d) : z > zonebound(d))) return d.name;
    return "";
}

std::string zonewords() {
    std::string s;
    const char* above = nullptr;
    for (const Zone& d : zones) {
        if (!s.empty()) s += ", ";
        s += d.name;
        if (!d.bound) s += std::string(" below ") + above;
        else s += std::string(d.from ? " from " : " above ") + d.bound + (above ? std::string(" to ") + above : "");
        above = d.bound;
    }
    return s;
}

std::string zoneformula(const std::string& e) {
    std::string f;
    for (size_t i = std::size(zones); i-- > 0;) {
        const Zone& d = zones[i];
        std::string name = "\"" + std::string(d.name) + "\"";
        f = !d.bound ? name : "IF(" + e + (d.from ? ">=" : ">") + d.bound + "," + name + "," + f + ")";
    }
    return "IF(ISNUMBER(" + e + ")," + f + ",\"\")";
}

const std::vector<FigDef>& figtable() { return compiled().defs; }

const char* directionname(int direction) { return direction > 0 ? "higher" : direction < 0 ? "lower" : "none"; }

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
    const std::vector<FigDef>& own = ownlist();
    for (size_t k = 0; k < own.size(); ++k)
        if (name == own[k].key) {
            out = {Src::fig, (int)(t.size() + k), when};
            return true;
        }
    return false;
}

namespace {

// The figures being read, for the resolver, which takes no state.
const std::vector<OwnFigure>* reading = nullptr;

bool ownname(std::string_view name, When when, Ref& out) {
    if (furthername(name, when, out)) return true;
    for (size_t k = 0; k < reading->size(); ++k)
        if (name == (*reading)[k].key) {
            out = {Src::fig, (int)(written().size() + k), when};
            return true;
        }
    return false;
}

bool keyword(const std::string& k) {
    if (k.empty() || !((k[0] >= 'a' && k[0] <= 'z') || k[0] == '_')) return false;
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

bool ownfigures(const std::vector<OwnFigure>& own, const std::string& file, std::string& why) {
    auto refuse = [&](const OwnFigure& f, const std::string& reason) {
        why = file + ": line " + std::to_string(f.line) + ": " + f.key + ": " + reason;
        return false;
    };
    static const struct {
        const char* unit;
        int form;
        const char* shown;
    } units[] = {{"amount", FIG_AMOUNT, "amount"},
                 {"times", FIG_TIMES, "times"},
                 {"fraction", FIG_TIMES, "fraction"},
                 {"percent", FIG_SHARE, "fraction"},
                 {"days", FIG_DAYS, "days"}};
    std::vector<FigDef> defs;
    std::vector<std::vector<size_t>> needs(own.size());
    for (size_t i = 0; i < own.size(); ++i) {
        const OwnFigure& f = own[i];
        Ref r{};
        if (!keyword(f.key)) return refuse(f, "a key is lower-case letters, digits and _");
        if (stmtname(f.key, When::same, r) || furthername(f.key, When::same, r) || f.key == "annualising_factor")
            return refuse(f, "the key is a built-in name");
        for (size_t j = 0; j < i; ++j)
            if (own[j].key == f.key) return refuse(f, "defined twice (line " + std::to_string(own[j].line) + ")");
        const auto* u =
            std::find_if(std::begin(units), std::end(units), [&](const auto& x) { return f.unit == x.unit; });
        if (u == std::end(units))
            return refuse(f, "unit \"" + f.unit + "\" (amount, times, fraction, percent or days)");
        int dir = f.direction == "higher" ? 1 : f.direction == "lower" ? -1 : 0;
        if (dir == 0 && f.direction != "none" && !f.direction.empty())
            return refuse(f, "direction \"" + f.direction + "\" (higher, lower or none)");
        defs.push_back({f.key,
                        f.label.empty() ? f.key : f.label,
                        OWN,
                        f.formula,
                        f.formula,
                        u->form,
                        u->shown,
                        false,
                        true,
                        {},
                        dir});
    }
    reading = &own;
    for (size_t i = 0; i < own.size(); ++i) {
        std::string e;
        Code code = compile(own[i].formula.c_str(), ownname, &e);
        if (code.empty()) {
            // The reader's reason ends with the text it stopped at.
            size_t at = e.rfind(" at \"");
            size_t rest = at == std::string::npos ? 0 : e.size() - at - 6;
            size_t col = own[i].formula.size() - std::min(rest, own[i].formula.size()) + 1;
            // A name is read whole before it is found unknown: its first letter.
            const std::string& t = own[i].formula;
            if (e.starts_with("unknown name"))
                while (col > 1 && (std::isalnum((unsigned char)t[col - 2]) || t[col - 2] == '_')) --col;
            reading = nullptr;
            return refuse(
                own[i], "formula \"" + own[i].formula + "\": " + e.substr(0, at) + " at column " + std::to_string(col));
        }
        for (const Node& n : code)
            if (n.op == Node::REF && n.ref.src == Src::fig && (size_t)n.ref.index >= written().size())
                needs[i].push_back((size_t)n.ref.index - written().size());
    }
    reading = nullptr;
    // Each after those it names; a figure met again on its own path is a
    // circle.
    std::vector<int> state(own.size(), 0);  // 0 not seen, 1 on the path, 2 placed
    std::vector<size_t> order, path;
    std::string circle;
    std::function<bool(size_t)> visit = [&](size_t i) {
        if (state[i] == 2) return true;
        path.push_back(i);
        if (state[i] == 1) {
            for (size_t k = std::find(path.begin(), path.end(), i) - path.begin(); k < path.size(); ++k)
                circle += (circle.empty() ? "" : " -> ") + own[path[k]].key;
            return false;
        }
        state[i] = 1;
        for (size_t j : needs[i])
            if (!visit(j)) return false;
        state[i] = 2;
        path.pop_back();
        order.push_back(i);
        return true;
    };
    for (size_t i = 0; i < own.size(); ++i)
        if (!visit(i)) return refuse(own[path.back()], "a circular reference: " + circle);
    for (size_t i : order) ownlist().push_back(defs[i]);
    return true;
}
