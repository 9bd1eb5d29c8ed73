// The statement screens and their set-up, change and save dialogues.
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"

namespace {

void upfirst(char* text) {
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = (char)(text[0] - 'a' + 'A');
}

// A statement screen's labels and headings, from the tables the reports
// lay out too.
void stmtlabels(int screen) {
    for (const StmtHead& h : stmthead)
        if (h.screen == screen) tput(h.row, h.col, h.text);
    for (const StmtLine& l : stmtline)
        if (l.screen == screen) tput(l.row, 3, l.label);
    for (const TotDef& d : tottab)
        if (d.screen == screen) tput(d.row, d.col, d.label);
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
        if (nodat[0] == 'Y') {
            finkeep();
            return 0;
        }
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
    renote();
    tput(2, 1, "Any changes (Y/N)?");
    prompt(repeater, 1, 2, 20);
    upfirst(repeater);
    rm_wndw();
    if (repeater[0] == 'N') rm_wndw();
    return 0;
}

int prassets() {
    finstrt();
    mk_wndw(2, 2, 24, 79, screenname[0]);
    stmtlabels(0);
    takesetup();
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
    mk_wndw(2, 2, 24, 79, screenname[1]);
    stmtlabels(1);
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
    mk_wndw(1, 2, 24, 79, screenname[2]);
    stmtlabels(2);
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
        promptamt(sint, 8, 21, ratecol);
        promptamt(lint, 8, 22, ratecol);
        redo();
    }
    mk_wndw(10, 13, 15, 67, "");
    savedlg(savfin, fnamee, filenam, vfile, finsav);
    mess();
    read_kb();
    rm_wndw();
    return 0;
}
