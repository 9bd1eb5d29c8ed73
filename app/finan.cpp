// The statement screens and their set-up, change and save dialogues.
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"

namespace {

void upfirst(char* text) {
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = (char)(text[0] - 'a' + 'A');
}

}  // namespace

int finstrt() {
    mk_wndw(5, 10, 10, 70, "");
    std::strcpy(inorf, "F");
    std::strcpy(re, "3");
    std::strcpy(report, "A");
    tput(2, 10, "Recall Data from a (F)ile or (I)nput Data");
    prompt(inorf, 1, 2, 56);
    upfirst(inorf);
    if (inorf[0] == 'F') finfil();
    tput(2, 1, "Enter the number of years that will be computed (up to 3)");
    tput(3, 1, "(A)nnual, (M)onthly, or (Q)uarterly reports");
    prompt(re, 1, 2, 58);
    prompt(report, 1, 3, 50);
    rm_wndw();
    return 0;
}

int finfil() {
    char filemp[3];
    for (;;) {
        std::strcpy(filemp, "F");
        tput(1, 20, "Enter File Name");
        prompt(fnamee, 4, 1, 36);
        tput(3, 25, "FILE SEARCH");
        filenam();
        opneeds();
        tput(3, 25, "           ");
        if (nodat[0] == 'Y') return 0;
        tput(2, 1, "No data in file. Select another (F)ile or (I)nput data    ");
        prompt(filemp, 1, 2, 57);
        upfirst(filemp);
        clr_wndw();
        if (filemp[0] != 'F') return 0;
    }
}

int redo() {
    std::strcpy(repeater, "N");
    mk_wndw(10, 29, 14, 51, "");
    tput(2, 1, "Any changes (Y/N)?");
    prompt(repeater, 1, 2, 20);
    upfirst(repeater);
    rm_wndw();
    if (repeater[0] == 'N') rm_wndw();
    return 0;
}

int prassets() {
    finstrt();
    mk_wndw(2, 2, 24, 79, "ASSETS");
    tput(1, 1, "CURRENT ASSETS");
    tput(2, 3, "Cash");
    tput(3, 3, "Marketable Securities");
    tput(4, 3, "Accounts Receivable");
    tput(5, 3, "Less: Allowance for Doubtful Accounts");
    tput(6, 3, "Net Accounts Receivable");
    tput(7, 3, "Inventory");
    tput(8, 3, "Prepaid Expenses");
    tput(9, 3, "Other Current Assets");
    tput(11, 1, "TOTAL CURRENT ASSETS");
    tput(13, 1, "NONCURRENT ASSETS");
    tput(14, 3, "Property, Plant, and Equipment");
    tput(15, 3, "Less: Accumulated Depreciation");
    tput(16, 3, "Net Property, Plant, and Equipment");
    tput(17, 3, "Other Non-Current Assets");
    tput(19, 1, "TOTAL NONCURRENT ASSETS");
    tput(21, 1, "TOTAL ASSETS");
    upfirst(report);
    mult = report[0] == 'M' ? 12 : report[0] == 'Q' ? 4 : 1;
    rep = repof(re);
    headings();
    std::strcpy(repeater, "Y");
    while (repeater[0] == 'Y') {
        reprompt(cash, 8, 2);
        reprompt(marksec, 8, 3);
        reprompt(accrec, 8, 4);
        reprompt(doubtacc, 8, 5);
        comptot(netaccrec);
        reflput(6, netaccrec);
        reprompt(inventory, 8, 7);
        reprompt(prepaidex, 8, 8);
        reprompt(other, 8, 9);
        comptot(totcuras);
        reflput(11, totcuras);
        reprompt(proppleq, 8, 14);
        reprompt(accdep, 8, 15);
        comptot(netprop);
        reflput(16, netprop);
        reprompt(invsub, 8, 17);
        comptot(totnoncur);
        reflput(19, totnoncur);
        comptot(totalas);
        reflput(21, totalas);
        redo();
    }
    return 0;
}

int prliabilities() {
    mk_wndw(2, 2, 24, 79, "LIABILITIES");
    tput(2, 1, "CURRENT LIABILITIES");
    tput(3, 3, "Short-Term Debt");
    tput(4, 3, "Current Long-Term Debt");
    tput(5, 3, "Accounts Payable");
    tput(6, 3, "Accrued Expenses");
    tput(7, 3, "Other Current Liabilities");
    tput(9, 1, "TOTAL CURRENT LIABILITIES");
    tput(11, 3, "Long-Term Debt");
    tput(12, 3, "Other Long-Term Liabilities");
    tput(13, 1, "STOCKHOLDER'S EQUITY");
    tput(14, 3, "Common Stock or Capital Investment");
    tput(15, 3, "Retained Earnings");
    tput(17, 1, "TOTAL STOCKHOLDERS' EQUITY");
    tput(19, 1, "TOTAL LIABILITIES AND EQUITY");
    headings();
    std::strcpy(repeater, "Y");
    while (repeater[0] == 'Y') {
        reprompt(notes, 8, 3);
        reprompt(curldeb, 8, 4);
        reprompt(accountpay, 8, 5);
        reprompt(accrued, 8, 6);
        reprompt(liother, 8, 7);
        comptot(totalculi);
        reflput(9, totalculi);
        reprompt(longdebt, 8, 11);
        reprompt(othlong, 8, 12);
        reprompt(commonst, 8, 14);
        reprompt(retained, 8, 15);
        comptot(totstockeq);
        reflput(17, totstockeq);
        comptot(totliabeq);
        reflput(19, totliabeq);
        redo();
    }
    return 0;
}

int princome() {
    char savfin[3] = "D";
    mk_wndw(1, 2, 24, 79, "INCOME STATEMENT");
    tput(2, 3, "Sales");
    tput(3, 3, "Cost of Goods Sold");
    tput(5, 3, "Gross Profit on Sales");
    tput(7, 3, "Operating Expenses");
    tput(8, 3, "Other Expenses");
    tput(9, 3, "Interest and Other Income");
    tput(11, 3, "Earnings Before Interest and Taxes");
    tput(12, 3, "Interest Expense");
    tput(14, 3, "Earnings Before Taxes");
    tput(15, 3, "Income Taxes");
    tput(17, 3, "Earnings after Taxes");
    tput(18, 3, "Cash Dividends");
    tput(20, 3, "Earnings After Dividends");
    tput(21, 3, "                Short-Term Interest Rate");
    tput(22, 3, "                Long-Term Interest Rate");
    headings();
    std::strcpy(repeater, "Y");
    while (repeater[0] == 'Y') {
        reprompt(grossale, 8, 2);
        reprompt(goodcost, 8, 3);
        comptot(margross);
        reflput(5, margross);
        reprompt(operate, 8, 7);
        reprompt(otherex, 8, 8);
        reprompt(deprec, 8, 9);
        comptot(beforein);
        reflput(11, beforein);
        reprompt(intexpen, 8, 12);
        comptot(earnbef);
        reflput(14, earnbef);
        reprompt(inctax, 8, 15);
        comptot(earnaft);
        reflput(17, earnaft);
        reprompt(divcash, 8, 18);
        comptot(ernafdiv);
        reflput(20, ernafdiv);
        prompt(sint, 8, 21, 58);
        prompt(lint, 8, 22, 58);
        redo();
    }
    mk_wndw(10, 13, 15, 67, "");
    savedlg(savfin, fnamee, filenam, finsav);
    mess();
    read_kb();
    rm_wndw();
    return 0;
}
