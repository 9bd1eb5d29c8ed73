// A report filled the way the screens compute it, from data files in the
// current directory: the statements' totals, the ratio table and the
// projection with its inputs taken as the growth menu's Entry takes them.
#pragma once
#include <cstring>
#include <functional>

#include "app/app.h"
#include "app/report.h"

// datafile: a statements file name in the current directory; growfile: a
// growth file name there, or null for inputs from the statements; edit runs
// after the statements are read, before anything is computed.
inline Report fixture_report(const char* datafile, const char* growfile = nullptr,
                             const std::function<void()>& edit = {}) {
    struct Row {
        const char* label;
        int screen, row, item, total;
    };
    static const Row rows[] = {
        {"CURRENT ASSETS", 0, 1, -1, -1},
        {"Cash", 0, 2, 0, -1},
        {"Marketable Securities", 0, 3, 1, -1},
        {"Accounts Receivable", 0, 4, 2, -1},
        {"Less: Allowance for Doubtful Accounts", 0, 5, 3, -1},
        {"Net Accounts Receivable", 0, 6, -1, 0},
        {"Inventory", 0, 7, 4, -1},
        {"Prepaid Expenses", 0, 8, 5, -1},
        {"Other Current Assets", 0, 9, 6, -1},
        {"TOTAL CURRENT ASSETS", 0, 11, -1, 1},
        {"NONCURRENT ASSETS", 0, 13, -1, -1},
        {"Property, Plant, and Equipment", 0, 14, 7, -1},
        {"Less: Accumulated Depreciation", 0, 15, 8, -1},
        {"Net Property, Plant, and Equipment", 0, 16, -1, 2},
        {"Other Non-Current Assets", 0, 17, 9, -1},
        {"TOTAL NONCURRENT ASSETS", 0, 19, -1, 3},
        {"TOTAL ASSETS", 0, 21, -1, 4},
        {"CURRENT LIABILITIES", 1, 2, -1, -1},
        {"Short-Term Debt", 1, 3, 10, -1},
        {"Current Long-Term Debt", 1, 4, 25, -1},
        {"Accounts Payable", 1, 5, 11, -1},
        {"Accrued Expenses", 1, 6, 12, -1},
        {"Other Current Liabilities", 1, 7, 13, -1},
        {"TOTAL CURRENT LIABILITIES", 1, 9, -1, 5},
        {"Long-Term Debt", 1, 11, 14, -1},
        {"Other Long-Term Liabilities", 1, 12, 15, -1},
        {"STOCKHOLDER'S EQUITY", 1, 13, -1, -1},
        {"Common Stock or Capital Investment", 1, 14, 16, -1},
        {"Retained Earnings", 1, 15, 17, -1},
        {"TOTAL STOCKHOLDERS' EQUITY", 1, 17, -1, 6},
        {"TOTAL LIABILITIES AND EQUITY", 1, 19, -1, 7},
        {"Sales", 2, 2, 18, -1},
        {"Cost of Goods Sold", 2, 3, 19, -1},
        {"Gross Profit on Sales", 2, 5, -1, 8},
        {"Operating Expenses", 2, 7, 20, -1},
        {"Other Expenses", 2, 8, 26, -1},
        {"Interest and Other Income", 2, 9, 21, -1},
        {"Earnings Before Interest and Taxes", 2, 11, -1, 9},
        {"Interest Expense", 2, 12, 22, -1},
        {"Earnings Before Taxes", 2, 14, -1, 10},
        {"Income Taxes", 2, 15, 23, -1},
        {"Earnings after Taxes", 2, 17, -1, 11},
        {"Cash Dividends", 2, 18, 24, -1},
        {"Earnings After Dividends", 2, 20, -1, 12},
    };
    static const char* const ratlabels[17] = {
        "Debt/Equity Ratio", "Times Interest Earned", "Net Working Capital",
        "Net Working Capital/Assets", "Current Ratio", "Quick Ratio", "Cash Ratio",
        "Receivables/Sales (Annualized)", "Days Sales in Receivables",
        "Payables/Cost of Goods Sold (Annualized)", "Days Cost of Goods Sold in Payables",
        "Inventory Turnover (Annualized)", "Days Cost of Goods Sold in Inventory",
        "Sales/Fixed Assets (Annualized)", "Return on Sales", "Return on Total Assets",
        "Return on Stockholders' Equity",
    };
    static const char* const groups[4] = {"INDICATORS OF SOLVENCY", "INDICATORS OF LIQUIDITY",
                                          "FUNDS MANAGEMENT RATIOS",
                                          "PROFITABILITY RATIOS (Annualized)"};
    static const RepGrowLine glines[] = {
        {"EQUITY", 0, -1, 0}, {"  New Equity", 0, 23, 0}, {"  Reinvested Equity", 0, 0, 0},
        {"  Total Equity", 0, 1, 0}, {"", 0, -1, 0}, {"Affordable New Debt", 0, 2, 0},
        {"", 0, -1, 0}, {"DEBT", 0, -1, 0}, {"  Current Liabilities", 0, 3, 0},
        {"  Short-Term Debt", 0, 4, 0}, {"  Interest Rate", 0, 5, '%'},
        {"  Long-Term Debt", 0, 6, 0}, {"  Interest Rate", 0, 7, '%'}, {"", 0, -1, 0},
        {"Total Debt", 0, 8, 0}, {"", 0, -1, 0}, {"Debt Equity Ratio", 0, 9, 2},
        {"", 0, -1, 0}, {"Total Assets", 0, 10, 0},
        {"Gross Profits", 1, 11, 0}, {"Return on Assets", 1, 12, '%'}, {"", 1, -1, 0},
        {"Interest Expense", 1, 13, 0}, {"", 1, -1, 0}, {"Tax Rate", 1, 15, '%'},
        {"", 1, -1, 0}, {"Tax Expense", 1, 16, 0}, {"", 1, -1, 0},
        {"Profit after Tax", 1, 17, 0}, {"", 1, -1, 0}, {"Dividend Payout %", 1, 18, '%'},
        {"Dividends Paid", 1, 19, 0}, {"", 1, -1, 0}, {"Earnings Reinvested", 1, 20, 0},
        {"", 1, -1, 0}, {"Net Return on Equity", 1, 21, '%'}, {"", 1, -1, 0},
        {"Sustainable Growth Rate", 1, 22, '%'},
    };

    app_reset();
    std::snprintf(vfile, sizeof vfile, "%s", datafile);
    opneeds();
    if (edit) edit();
    if (report[0] >= 'a' && report[0] <= 'z') report[0] = (char)(report[0] - 'a' + 'A');
    mult = report[0] == 'M' ? 12 : report[0] == 'Q' ? 4 : 1;
    rep = repof(re);

    // The statement screens' totals.
    auto n = [](const LineItem& li, int t) -> long double { return amount(li.t[t]); };
    for (int t = 0; t < rep; ++t) {
        netaccrec.v[t] = tofloat(n(accrec, t) - n(doubtacc, t));
        totcuras.v[t] = tofloat(n(cash, t) + n(marksec, t) + netaccrec.v[t] + n(inventory, t) +
                                n(prepaidex, t) + n(other, t));
        netprop.v[t] = tofloat(n(proppleq, t) - n(accdep, t));
        totnoncur.v[t] = tofloat(n(invsub, t) + (long double)netprop.v[t]);
        totalas.v[t] = tofloat((long double)totcuras.v[t] + totnoncur.v[t]);
        totalculi.v[t] = tofloat(n(notes, t) + n(accountpay, t) + n(accrued, t) + n(liother, t) +
                                 n(curldeb, t));
        totstockeq.v[t] = tofloat(n(commonst, t) + n(retained, t));
        totliabeq.v[t] = tofloat((long double)totalculi.v[t] + totstockeq.v[t] + n(longdebt, t) +
                                 n(othlong, t));
        margross.v[t] = tofloat(n(grossale, t) - n(goodcost, t));
        beforein.v[t] = tofloat((long double)margross.v[t] - n(operate, t) + n(deprec, t) -
                                n(otherex, t));
        earnbef.v[t] = tofloat((long double)beforein.v[t] - n(intexpen, t));
        earnaft.v[t] = tofloat((long double)earnbef.v[t] - n(inctax, t));
        ernafdiv.v[t] = tofloat((long double)earnaft.v[t] - n(divcash, t));
    }
    YearTotals* totals[13] = {&netaccrec, &totcuras, &netprop, &totnoncur, &totalas,
                              &totalculi, &totstockeq, &totliabeq, &margross, &beforein,
                              &earnbef,   &earnaft,   &ernafdiv};

    Report r;
    r.name = datafile;
    r.path = datafile;
    r.periods = rep;
    r.kind = report[0];
    r.mult = mult;
    for (const Row& w : rows) {
        RepLine l{w.label, w.screen, w.row, w.item, w.total, {}, {}};
        for (int t = 0; t < 3; ++t) {
            if (w.item >= 0) l.text[t] = fileorder[w.item]->t[t];
            l.value[t] = t >= rep ? 0
                         : w.item >= 0 ? tofloat(amount(fileorder[w.item]->t[t]))
                         : w.total >= 0 ? totals[w.total]->v[t]
                                        : 0;
        }
        r.lines.push_back(l);
    }
    r.sint = sint;
    r.lint = lint;
    r.sintv = tofloat(amount(sint));
    r.lintv = tofloat(amount(lint));

    float ratio[17][3];
    calcrat(ratio);
    for (int k = 0; k < 17; ++k) {
        int g = k < 2 ? 0 : k < 7 ? 1 : k < 14 ? 2 : 3;
        r.ratios[k] = {ratlabels[k], groups[g], k == 2 || k == 8 || k == 10 || k == 12, {}};
        for (int t = 0; t < 3; ++t) r.ratios[k].value[t] = ratio[k][t];
    }

    // The growth inputs: a growth file, or the present year of the statements.
    if (growfile) {
        std::snprintf(gfile, sizeof gfile, "%s", growfile);
        gopneeds();
        for (int row : {5, 7})
            for (int c = 0; c < 5; ++c) grow[row][c] = tofloat(grow[row][c] / 100.0L);
        r.growsrc = growfile;
    } else {
        long double m = mult;
        long double cld = amount(curldeb.t[0]);
        long double sdebt = amount(notes.t[0]);
        grow[1][0] = totstockeq.v[0];
        grow[3][0] = tofloat((long double)totalculi.v[0] - cld - sdebt);
        grow[4][0] = tofloat(sdebt);
        grow[5][0] = tofloat(amount(sint) / 100.0L);
        grow[6][0] = tofloat(cld + amount(longdebt.t[0]));
        grow[7][0] = tofloat(amount(lint) / 100.0L);
        grow[11][0] = tofloat(beforein.v[0] * m);
        grow[16][0] = tofloat(amount(inctax.t[0]) * m);
        grow[19][0] = tofloat(amount(divcash.t[0]) * m);
        grow[23][0] = 0;
        yrmult();
        r.growsrc = "statements";
    }
    grproj();
    std::memcpy(r.grow, grow, sizeof grow);
    r.growlines.assign(std::begin(glines), std::end(glines));
    return r;
}
