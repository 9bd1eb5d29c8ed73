// Program entry, the ratio report, and the growth inputs, projection and
// report.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int app_main() {
    CLR_TONE = 0;
    intro();
    buscontrol();
    return 0;
}

// ------------------------------------------------------------ text forms

// Shortens an exponent as printf writes it ("1.5e+09" -> "1.5e9",
// "1e-05" -> "1e-5") so that more digits fit in a narrow place.
static void tightexp(char* s) {
    char* e = strchr(s, 'e');
    if (!e) return;
    char* src = e + 1;
    char* dst = e + 1;
    if (*src == '+') src++;
    else if (*src == '-') *dst++ = *src++;
    while (*src == '0' && src[1]) src++;
    memmove(dst, src, strlen(src) + 1);
}

// The most precise exponent form of v (with suffix appended) that is at
// most width characters long.
static void expfit(char* out, size_t n, double v, int width, const char* suffix) {
    char b[64] = "";
    for (int p = 8; p >= 0; p--) {
        snprintf(b, sizeof b, "%.*e", p, v);
        tightexp(b);
        strncat(b, suffix, sizeof b - strlen(b) - 1);
        if ((int)strlen(b) <= width) break;
    }
    snprintf(out, n, "%s", b);
}

void pcttext(char* out, size_t n, float v) {
    char b[64];
    snprintf(b, sizeof b, "%3.2f%%", (double)v);
    if (strlen(b) <= 9) {
        snprintf(out, n, "%s", b);
        return;
    }
    expfit(out, n, v, 9, "%");
}

// Whole numbers and rounding to them without the maths library: from 2^52
// on every double is whole, and below it adding and taking away 2^52
// rounds to the nearest, ties to even, as nearbyint does.
static bool whole(double v) { return std::fabs(v) >= 0x1p52 || (double)(long long)v == v; }

static double nearest(double v) {
    if (!(std::fabs(v) < 0x1p52)) return v;
    return v < 0 ? -((-v + 0x1p52) - 0x1p52) : (v + 0x1p52) - 0x1p52;
}

// Powers of ten from 1e-45 to 1e38 as the C library's pow gives them: the
// nearest double, but for 1e23, which pow rounds up.
static double tenpow(int k) {
    static const double table[] = {1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34,
                                   1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
                                   1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
                                   1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,
                                   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
                                   1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,
                                   1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38};
    return k == 23 ? 0x1.52d02c7e14af7p+76 : table[k + 45];
}

void fillfld(char* out, float v) {
    char b[64];
    char res[64];
    snprintf(b, sizeof b, "%8.0f", (double)v);
    if (std::isinf(v)) {
        // Beyond the single-precision range, as the amount reads it back.
        snprintf(res, sizeof res, "%8s", v > 0 ? "1e39" : "-1e39");
    } else if (strlen(b) <= 8 && (std::isnan(v) || whole(v))) {
        snprintf(res, sizeof res, "%s", b);
    } else {
        // The shortest form that reads back as v; failing that, the one
        // that fits and comes nearest. A whole mantissa ("123457e3") holds
        // a digit more than a decimal one ("1.2346e8").
        char best[64] = "";
        double err = INFINITY;
        auto consider = [&](const char* t) {
            size_t len = strlen(t);
            if (len > 8) return;
            double back = tofloat(amount(t));
            double e = std::fabs(back - v);
            if (e < err || (e == err && len < strlen(best))) {
                err = e;
                snprintf(best, sizeof best, "%s", t);
            }
        };
        for (int p = 1; p <= 9 && err > 0; p++) {
            snprintf(b, sizeof b, "%.*g", p, (double)v);
            tightexp(b);
            consider(b);
        }
        for (int k = -45; k <= 38 && err > 0; k++) {
            double m = nearest(v / tenpow(k));
            if (m == 0 || std::fabs(m) > 1e8) continue;
            snprintf(b, sizeof b, "%.0fe%d", m, k);
            consider(b);
        }
        snprintf(res, sizeof res, "%8s", best);
    }
    size_t n = strlen(res);
    if (n > 8) n = 8;
    memcpy(out, res, n);
    out[n] = 0;
}

// A percent figure: two decimals and a percent sign, two columns to the
// right of the value column.
static void pctput(int y, int x, float v) {
    char b[16];
    pcttext(b, sizeof b, v);
    tput(y, x + 2, b);
}

// ------------------------------------------------------------ ratio report

static const char* const ratlabel[17] = {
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
static const int ratrow[17] = {2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21};

// Whole-number ratios; the others show two decimals.
static bool ratwhole(int k) { return k == 2 || k == 8 || k == 10 || k == 12; }

// A quotient whose divisor is zero counts as 0.
static float quot(long double num, long double den) {
    if (den == 0) return 0;
    return tofloat(num / den);
}

void calcrat(float ratio[17][3]) {
    for (int k = 0; k < 17; k++)
        for (int t = 0; t < 3; t++) ratio[k][t] = 0;
    int n = rep < 0 ? 0 : rep > 3 ? 3 : rep;
    for (int t = 0; t < n; t++) {
        long double csh = amount(cash.t[t]);
        long double mks = amount(marksec.t[t]);
        long double inv = amount(inventory.t[t]);
        long double pay = amount(accountpay.t[t]);
        long double ltd = amount(longdebt.t[t]);
        long double sal = amount(grossale.t[t]);
        long double cgs = amount(goodcost.t[t]);
        long double itx = amount(intexpen.t[t]);
        long double m = mult;
        long double equity = totstockeq.v[t];
        long double culi = totalculi.v[t];
        long double assets = totalas.v[t];

        ratio[0][t] = quot(ltd + culi, equity);
        ratio[1][t] = quot(earnbef.v[t], itx);
        ratio[2][t] = tofloat((long double)totcuras.v[t] - culi);
        ratio[3][t] = quot(ratio[2][t], assets);
        ratio[4][t] = quot(totcuras.v[t], culi);
        ratio[5][t] = quot(csh + mks + netaccrec.v[t], culi);
        ratio[6][t] = quot(csh + mks, culi);
        ratio[7][t] = quot(netaccrec.v[t], sal * m);
        ratio[8][t] = tofloat(ratio[7][t] * 365.0L);
        ratio[9][t] = quot(pay, cgs * m);
        ratio[10][t] = tofloat(ratio[9][t] * 365.0L);
        ratio[11][t] = quot(cgs * m, inv);
        ratio[12][t] = quot(365.0L, ratio[11][t]);
        ratio[13][t] = quot(sal * m, netprop.v[t]);
        ratio[14][t] = quot(earnaft.v[t], sal);
        ratio[15][t] = quot(earnaft.v[t] * m, assets);
        ratio[16][t] = quot(earnaft.v[t] * m, equity);
    }
}

int prratio() {
    mk_wndw(2, 2, 24, 79, "");
    tput(1, 1, "INDICATORS OF SOLVENCY");
    for (int k = 0; k < 17; k++) {
        if (ratrow[k] == 5) tput(4, 1, "INDICATORS OF LIQUIDITY");
        if (ratrow[k] == 11) tput(10, 1, "FUNDS MANAGEMENT RATIOS");
        if (ratrow[k] == 19) tput(18, 1, "PROFITABILITY RATIOS (Annualized)");
        tput(ratrow[k], 3, ratlabel[k]);
    }
    tput(1, 43, "Present Year");
    if (rep > 1) tput(1, 59, "Year 2");
    if (rep > 2) tput(1, 70, "Year 3");
    return 0;
}

int doratio() {
    float ratio[17][3];
    calcrat(ratio);
    int n = rep < 0 ? 0 : rep > 3 ? 3 : rep;
    for (int t = 0; t < n; t++) {
        int x = 47 + 10 * t;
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
static const int pyrow[5] = {1, 3, 11, 16, 19};

int yrmult() {
    static const int rows[5] = {4, 5, 6, 7, 23};
    for (int r : rows)
        for (int c = 1; c < 5; c++) grow[r][c] = grow[r][c - 1];
    return 0;
}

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

// The present-year figures of the statements, income figures annualised.
static void fromfin() {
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
}

// One entry field of the input screen; the value is stored as soon as the
// field is left.
static void growfld(char* buf, bool fill, int r, int c, int y, int x) {
    if (fill) fillfld(buf, grow[r][c]);
    prompt(buf, 8, y, x);
    long double v = amount(buf);
    if (r == 5 || r == 7) v /= 100;
    grow[r][c] = tofloat(v);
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
        grow[23][0] = 0;
    }
    if (!p)
        for (int c = 1; c < 5; c++) growfld(ingin, fill, 23, c, 3, 25 + 10 * c);
    for (int r = 4; r <= 7; r++) {
        if (!rerun) strcpy(ingin, "0");
        for (int c = 0; c < years; c++) growfld(ingin, fill, r, c, r, 25 + 10 * c);
    }
    grow[2][0] = 0;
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

// ------------------------------------------------------------ projection

// Rows held as fractions during a year and shown in percent.
static const int pctrows[7] = {5, 7, 12, 15, 18, 21, 22};

int grproj() {
    float (*R)[5] = grow;
    for (int c = 0; c < 5; c++) {
        if (c == 0) {
            R[0][0] = 0;
        } else {
            R[0][c] = R[20][c - 1];
            R[1][c] = tofloat(((long double)R[0][c] + R[23][c]) + R[1][c - 1]);
            R[2][c] = tofloat((long double)R[9][c - 1] * R[1][c] - R[8][c - 1]);
            R[3][c] = tofloat((((long double)R[2][c] - ((long double)R[4][c] - R[4][c - 1])) -
                               ((long double)R[6][c] - R[6][c - 1])) +
                              R[3][c - 1]);
        }
        R[8][c] = tofloat(((long double)R[3][c] + R[4][c]) + R[6][c]);
        R[9][c] = quot(R[8][c], R[1][c]);
        R[10][c] = tofloat((long double)R[1][c] + R[8][c]);
        R[12][c] = quot(R[11][0], R[10][0]);
        R[13][c] = tofloat((long double)R[4][c] * R[5][c] + (long double)R[6][c] * R[7][c]);
        if (c > 0) R[11][c] = tofloat((long double)R[12][c] * R[10][c]);
        R[14][c] = tofloat((long double)R[11][c] - R[13][c]);
        R[15][c] = quot(R[16][0], R[14][0]);
        if (c > 0) R[16][c] = tofloat((long double)R[14][c] * R[15][c]);
        R[17][c] = tofloat((long double)R[14][c] - R[16][c]);
        R[18][c] = quot(R[19][0], R[17][0]);
        if (c > 0) R[19][c] = tofloat((long double)R[17][c] * R[18][c]);
        R[20][c] = tofloat((long double)R[17][c] - R[19][c]);
        R[21][c] = quot(R[17][c], R[1][c]);
        R[22][c] = tofloat((1 - (long double)R[18][c]) * R[21][c]);
        for (int r : pctrows) R[r][c] = tofloat(R[r][c] * 100.0L);
    }
    return 0;
}

// ------------------------------------------------------------ growth report

static const char* const glabel[41] = {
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

// Per screen line: the table row shown (-1 none) and its form: 0 whole,
// 2 two decimals, '%' percent.
struct GLine {
    int row;
    int form;
};
static const GLine gline[2][19] = {
    {{-1, 0}, {23, 0}, {0, 0}, {1, 0}, {-1, 0}, {2, 0}, {-1, 0}, {-1, 0}, {3, 0}, {4, 0},
     {5, '%'}, {6, 0}, {7, '%'}, {-1, 0}, {8, 0}, {-1, 0}, {9, 2}, {-1, 0}, {10, 0}},
    {{11, 0}, {12, '%'}, {-1, 0}, {13, 0}, {-1, 0}, {15, '%'}, {-1, 0}, {16, 0}, {-1, 0},
     {17, 0}, {-1, 0}, {18, '%'}, {19, 0}, {-1, 0}, {20, 0}, {-1, 0}, {21, '%'}, {-1, 0},
     {22, '%'}},
};

int prgrowth() {
    static const char* const heading[2] = {
        "CAPITALIZATION             Year1     Year2     Year3     Year4     Year5",
        "PROFITABILITY              Year1     Year2     Year3     Year4     Year5",
    };
    for (int s = 0; s < 2; s++) {
        mk_wndw(2, 2, 24, 79, "");
        tput(1, 1, heading[s]);
        for (int i = 0; i < 19; i++)
            if (glabel[19 * s + i][0]) tput(3 + i, 1, glabel[19 * s + i]);
        for (int i = 0; i < 19; i++) {
            const GLine& g = gline[s][i];
            if (g.row < 0) continue;
            for (int c = 0; c < 5; c++) {
                int x = 25 + 10 * c;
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
    tput(2, 1, "Save to (C)urrent or (N)ew File or (D)isregard");
    prompt(save, 1, 2, 50);
    strup(save);
    if (save[0] == 'C') {
        growsav();
    } else if (save[0] == 'N') {
        tput(3, 20, "File Name");
        prompt(gnamee, 4, 3, 30);
        cfilenam();
        growsav();
    }
    mess();
    read_kb();
    rm_wndw();
    return 0;
}
