// Program entry, the ratio report, and the growth inputs, projection and
// report.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
#include "model/figtext.h"
#include "platform/console.h"

int app_main() {
    CLR_TONE = 0;
    TOP_QUIT = askquit;
    finkeep();
    growkeep();
    intro();
    buscontrol();
    return 0;
}

// A percent figure: two decimals and a percent sign, two columns to the
// right of the value column.
static void pctput(int y, int x, float v) {
    char b[16];
    pcttext(b, sizeof b, v);
    tput(y, x + 2, b);
}

// ------------------------------------------------------------ ratio report

int prratio() {
    mk_wndw(2, 2, 24, 79, "");
    for (int k = 0, h = 0; k < 17; k++) {
        for (; h < 4 && rathead[h].row < ratrow[k]; h++) tput(rathead[h].row, 1, rathead[h].text);
        tput(ratrow[k], 3, ratlabel[k]);
    }
    headings();
    return 0;
}

int doratio() {
    float ratio[17][3];
    calcrat(ratio);
    int n = periods();
    for (int t = 0; t < n; t++) {
        int x = ratcol(t);
        for (int k = 0; k < 17; k++) {
            if (ratwhole(k)) flput(ratrow[k], x, ratio[k][t]);
            else fldput(ratrow[k], x, ratio[k][t]);
        }
    }
    mess();
    read_kb();
    rm_wndw();
    return 0;
}

// ------------------------------------------------------------ growth inputs

// Present-year entry buffers, each with its screen row and table row.
static char pybuf[5][9];
static const int pyscr[5] = {8, 9, 11, 12, 13};
static const auto& pyrow = GROW_PRESENT;

int grchek() {
    for (;;) {
        strcpy(slcdata, "S");
        tput(2, 1, "Use data from (F)inancial, (S)aved File or (I)nput");
        prompt(slcdata, 1, 2, 55);
        strup(slcdata);
        strcpy(inyrs, "A");
        if (slcdata[0] == 'I') {
            tput(3, 1, "Input data for (P)resent year or for (A)ll years");
            prompt(inyrs, 1, 3, 55);
            strup(inyrs);
        }
        if (slcdata[0] == 'S') {
            tput(3, 20, "Enter File Name");
            prompt(gnamee, 4, 3, 38);
            cfilenam();
            gopneeds();
            if (nodat[0] == 'Y') growkeep();
            if (nodat[0] == 'N') {
                tput(2, 1, "      This file contains no data, repeat selections.       ");
                mess();
                read_kb();
                clr_wndw();
                continue;
            }
        } else if (slcdata[0] == 'F') {
            if (amount(grossale.t[0]) == 0) {
                tput(1, 1, "Financial contains no data, repeat selections.");
                mess();
                read_kb();
                clr_wndw();
                continue;
            }
        }
        return 0;
    }
}

// One entry field of the input screen; the value is stored as soon as the
// field is left.
static void growfld(char* buf, bool fill, int r, int c, int y, int x) {
    if (fill) fillfld(buf, grow[r][c]);
    bool typed = promptamt(buf, 8, y, x);
    // A filled field left alone keeps the table's value: its 8 cells may
    // show only the nearest figure.
    growstore(r, c, fill && !typed ? (long double)grow[r][c] : amount(buf));
}

static void ingrow() {
    bool p = inyrs[0] == 'P';
    bool fill = slcdata[0] == 'S' && nodat[0] == 'Y';
    bool rerun = redoit[0] == 'Y';
    int years = p ? 1 : 5;

    mk_wndw(2, 2, 16, 79, "Financial Growth");
    tput(1, 1,
         p ? "                    Present Year"
           : "                    Present Year   Year2     Year3     Year4     Year5");
    if (!p) tput(3, 1, "New Equity");
    tput(4, 1, "Short-Term Debt");
    tput(5, 3, "Interest Rate %");
    tput(6, 1, "Long-Term Debt");
    tput(7, 3, "Interest Rate %");
    tput(8, 1, "Total Equity");
    tput(9, 1, "Current Liabilities");
    tput(10, 1, "Profit Before:");
    tput(11, 1, "  Interest and Taxes");
    tput(12, 1, "Tax Expense");
    tput(13, 1, "Dividends Paid");

    if (!rerun) {
        strcpy(ingin, "0");
        grow[GR_NEW_EQUITY][0] = 0;
    }
    if (!p)
        for (int c = 1; c < 5; c++) growfld(ingin, fill, GR_NEW_EQUITY, c, 3, grcol(c));
    // The debts and their rates, each on the screen row of its table row.
    for (int r = GR_SHORT_DEBT; r <= GR_LONG_RATE; r++) {
        if (!rerun) strcpy(ingin, "0");
        for (int c = 0; c < years; c++) growfld(ingin, fill, r, c, r, grcol(c));
    }
    grow[GR_NEW_DEBT][0] = 0;
    for (int i = 0; i < 5; i++) growfld(pybuf[i], fill, pyrow[i], 0, pyscr[i], 25);
    if (p) yrmult();
    mess();
    read_kb();
    rm_wndw();
}

int growth() {
    for (auto& b : pybuf) strcpy(b, "0");
    if (redoit[0] == 'Y') {
        strcpy(inyrs, "A");
    } else {
        mk_wndw(10, 10, 15, 70, "Financial Growth");
        grchek();
        mess();
        read_kb();
        rm_wndw();
    }
    if (slcdata[0] == 'I' || slcdata[0] == 'S') ingrow();
    else fromfin();
    grproj();
    return 0;
}

// ------------------------------------------------------------ growth report

int prgrowth() {
    for (int s = 0; s < 2; s++) {
        mk_wndw(2, 2, 24, 79, "");
        tput(1, 1, gheading[s]);
        for (int i = 0; i < 19; i++)
            if (glabel[19 * s + i][0]) tput(3 + i, 1, glabel[19 * s + i]);
        for (int i = 0; i < 19; i++) {
            const GLine& g = grline[s][i];
            if (g.row < 0) continue;
            for (int c = 0; c < 5; c++) {
                int x = grcol(c);
                if (g.form == '%') pctput(3 + i, x, grow[g.row][c]);
                else if (g.form == 2) fldput(3 + i, x, grow[g.row][c]);
                else flput(3 + i, x, grow[g.row][c]);
            }
        }
        mess();
        read_kb();
        rm_wndw();
    }

    mk_wndw(10, 13, 15, 67, "");
    strcpy(redoit, "N");
    tput(1, 1, "Modify and re-run (y/n)?");
    prompt(redoit, 1, 1, 30);
    strup(redoit);
    if (redoit[0] == 'Y') {
        rm_wndw();
        growth();
        return 0;
    }
    char save[3] = "D";
    savedlg(save, gnamee, cfilenam, gfile, growsav);
    mess();
    read_kb();
    rm_wndw();
    return 0;
}
