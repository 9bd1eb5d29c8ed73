// The program-wide financial data, the growth table's globals, and the one
// conversion of a typed amount to a number.
#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/model.h"

namespace {

const LineItem ZERO_LINE = {{"0", "0", "0"}};

}  // namespace

// Their initial values are given once, by app_reset, run before main.
LineItem cash, marksec, accrec, doubtacc, inventory, prepaidex, other, proppleq, accdep, invsub, notes, accountpay,
    accrued, liother, longdebt, othlong, commonst, retained, grossale, goodcost, operate, deprec, intexpen, inctax,
    divcash, curldeb, otherex;

YearTotals netaccrec, totcuras, netprop, totnoncur, totalas, totalculi, totstockeq, totliabeq, margross, beforein,
    earnbef, earnaft, ernafdiv;

char re[3];
char report[3];
int rep;
int mult;
char sint[10];
char lint[10];
char inorf[3];
char nodat[3];
char fnamee[8];
char repeater[3];
char redoit[2];

char gnamee[8];
char strg1[10];
char strg2[10];
char vfile[10];
char gfile[10];
FILE* sfile;
FILE* lfile;

float grow[GR_ROWS][5];
char slcdata[3];
char inyrs[3];
char ingin[9];

// clang-format off
LineItem* const fileorder[27] = {
    &cash,     &marksec,  &accrec,   &doubtacc, &inventory, &prepaidex, &other,
    &proppleq, &accdep,   &invsub,   &notes,    &accountpay, &accrued,  &liother,
    &longdebt, &othlong,  &commonst, &retained, &grossale,  &goodcost,  &operate,
    &deprec,   &intexpen, &inctax,   &divcash,  &curldeb,   &otherex,
};
// clang-format on

namespace {

bool isdig(char c) { return c >= '0' && c <= '9'; }

bool isblank_lead(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Decimal only, whatever the locale: [blanks][sign]digits[.digits][e[sign]digits].
// Reading stops at the first character that cannot continue the number.
double amount(const char* text) { return amountat(text, nullptr); }

double amountat(const char* text, const char** end) {
    if (end) *end = text;
    if (!text) return 0;
    const char* p = text;
    while (isblank_lead(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    const char* start = p;
    int intdigits = 0, fracdigits = 0;
    while (isdig(*p)) ++p, ++intdigits;
    if (*p == '.') {
        const char* q = p + 1;
        while (isdig(*q)) ++q, ++fracdigits;
        if (intdigits + fracdigits > 0) p = q;
    }
    if (intdigits + fracdigits == 0) return 0;
    const char* mant_end = p;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (isdig(*q)) {
            while (isdig(*q)) ++q;
            p = q;
        }
    }
    if (end) *end = p;
    // A whole figure of up to 15 digits is exact in a double, as strtod
    // would read it; most figures are, and they are read a few times a file.
    if (p == start + intdigits && intdigits <= 15) {
        double w = 0;
        for (const char* d = start; d < p; ++d) w = w * 10 + (*d - '0');
        errno = 0;
        return neg ? -w : w;
    }
    // strtod in the C locale reads the checked text exactly as typed, with
    // correct rounding, and needs no maths library. Only "0x" could make it
    // read further than the check did.
    if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) return neg ? -0.0 : 0.0;
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    errno = 0;
    double v = c_locale ? strtod_l(start, nullptr, c_locale) : std::strtod(start, nullptr);
    if (errno == ERANGE && (v == 0 || std::isinf(v))) {
        // Beyond double either way: the decimal exponent of the first
        // non-zero digit tells overflow from underflow.
        long e0 = 0;
        bool nonzero = false;
        int k = 0;
        for (const char* d = start; d < mant_end && !nonzero; ++d) {
            if (*d == '.') continue;
            if (*d != '0') {
                nonzero = true;
                e0 = intdigits - 1 - k;
            }
            ++k;
        }
        long ex = 0;
        if (mant_end < p) {
            const char* q = mant_end + 1;
            bool eneg = false;
            if (*q == '+' || *q == '-') eneg = *q++ == '-';
            for (; q < p; ++q)
                if (ex < 100000) ex = ex * 10 + (*q - '0');
            if (eneg) ex = -ex;
        }
        v = (nonzero && e0 + ex >= 0) ? HUGE_VAL : 0.0;
    }
    return neg ? -v : v;
}

void tightexp(char* s) {
    char* e = std::strchr(s, 'e');
    if (!e) return;
    char* src = e + 1;
    char* dst = e + 1;
    if (*src == '+') ++src;
    else if (*src == '-') *dst++ = *src++;
    while (*src == '0' && src[1]) ++src;
    std::memmove(dst, src, std::strlen(src) + 1);
}

// From 2^52 on every double is whole; below it adding and taking away 2^52
// rounds to the nearest, ties to even, as nearbyint does.
double roundhalf(double v) {
    if (!(std::fabs(v) < 0x1p52)) return v;
    return v < 0 ? -((-v + 0x1p52) - 0x1p52) : (v + 0x1p52) - 0x1p52;
}

// From 1e-45 to 1e38 as the C library's pow gives them: the nearest double,
// but for 1e23, which pow rounds up; beyond, as the decimal reading gives
// them.
double tenpow(int k) {
    static const double table[] = {1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34,
                                   1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
                                   1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
                                   1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,
                                   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
                                   1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,
                                   1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38};
    if (k == 23) return 0x1.52d02c7e14af7p+76;
    if (k >= -45 && k <= 38) return table[k + 45];
    char t[16];
    std::snprintf(t, sizeof t, "1e%d", k);
    return amount(t);
}

float tofloat(long double v) {
    if (std::isnan(v)) return NAN;
    if (v > FLT_MAX || v < -FLT_MAX) {
        // Round to nearest: up to half a unit beyond FLT_MAX still gives FLT_MAX.
        constexpr long double edge = 0x1p128L - 0x1p103L;
        long double a = v < 0 ? -v : v;
        float r = a < edge ? FLT_MAX : INFINITY;
        return v < 0 ? -r : r;
    }
    return (float)v;
}

// The number of periods a text announces: its whole number, held to 1..3.
int repof(const char* text) {
    if (!text) return 1;
    const char* p = text;
    while (isblank_lead(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    int n = 0;
    while (isdig(*p)) {
        if (n < 10) n = n * 10 + (*p - '0');
        ++p;
    }
    if (neg) n = -n;
    if (n > 3) return 3;
    if (n < 1) return 1;
    return n;
}

void app_reset() {
    for (LineItem* li : fileorder) *li = ZERO_LINE;
    for (YearTotals* yt : {&netaccrec, &totcuras, &netprop, &totnoncur, &totalas, &totalculi, &totstockeq, &totliabeq,
                           &margross, &beforein, &earnbef, &earnaft, &ernafdiv})
        *yt = YearTotals{};
    std::strcpy(re, "3");
    std::strcpy(report, "A");
    rep = 0;
    mult = 0;
    std::strcpy(sint, "0");
    std::strcpy(lint, "0");
    std::strcpy(inorf, "F");
    nodat[0] = 0;
    std::strcpy(fnamee, "NAME");
    repeater[0] = 0;
    redoit[0] = 0;
    std::strcpy(gnamee, "NAME");
    strg1[0] = strg2[0] = vfile[0] = gfile[0] = 0;
    sfile = lfile = nullptr;
    std::memset(grow, 0, sizeof grow);
    std::strcpy(slcdata, "F");
    std::strcpy(inyrs, "A");
    std::strcpy(ingin, "0");
}

namespace {

struct InitialValues {
    InitialValues() { app_reset(); }
} initial_values;

}  // namespace
