// The typed figures read as exact decimals, and the balance of a period
// judged from them: a single-precision total past 2^24 is not exact.
#include <string>

#include "model/figtext.h"
#include "model/model.h"

namespace {

constexpr int EXACT_DIGITS = 18;

bool isdig(char c) { return c >= '0' && c <= '9'; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sums without wrapping round: false when the result does not fit.
bool add(Exact& to, Exact v) { return !__builtin_add_overflow(to, v, &to); }

}  // namespace

bool exactamount(const char* text, Exact& out) {
    out = 0;
    if (!text) return true;
    const char* p = text;
    while (blank(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return true;  // amountat reads it as 0 too
    Exact mant = 0;
    int digits = 0, frac = 0;
    bool any = false;
    for (bool point = false;; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!isdig(*p)) break;
        any = true;
        if (mant == 0 && *p == '0') {
            if (point) ++frac;
            continue;
        }
        if (++digits > 36) return false;
        mant = mant * 10 + (*p - '0');
        if (point) ++frac;
    }
    if (!any) return true;
    long ex = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool eneg = false;
        if (*q == '+' || *q == '-') eneg = *q++ == '-';
        for (; isdig(*q); ++q)
            if (ex < 1000) ex = ex * 10 + (*q - '0');
        if (eneg) ex = -ex;
    }
    if (mant == 0) return true;
    long shift = EXACT_DIGITS - frac + ex;
    for (; shift < 0; ++shift) {
        if (mant % 10) return false;  // finer than the held digits
        mant /= 10;
    }
    for (; shift > 0; --shift)
        if (__builtin_mul_overflow(mant, 10, &mant)) return false;
    out = neg ? -mant : mant;
    return true;
}

bool exacttotal(int i, int t, Exact& out) {
    const TotDef& d = tottab[i];
    out = 0;
    for (int k = 0; k < d.nterms; ++k) {
        Exact v;
        const TotTerm& term = d.terms[k];
        bool ok = term.ref >= TOTREF ? exacttotal(term.ref - TOTREF, t, v) : exactamount(fileorder[term.ref]->t[t], v);
        if (!ok || !add(out, term.sign < 0 ? -v : v)) return false;
    }
    return true;
}

std::string exacttext(Exact v) {
    // Digits from the last, into a buffer wide enough for any __int128.
    char buf[48];
    char* p = buf + sizeof buf;
    *--p = 0;
    bool neg = v < 0;
    for (int n = 0; v != 0 || n <= EXACT_DIGITS; ++n) {
        if (n == EXACT_DIGITS) *--p = '.';
        int d = (int)(v % 10);
        *--p = (char)('0' + (d < 0 ? -d : d));
        v /= 10;
    }
    if (neg) *--p = '-';
    std::string s = p;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

Balance balance(int t) {
    int as = -1, le = -1;
    for (int i = 0; i < 13; ++i) {
        if (tottab[i].v == &totalas) as = i;
        if (tottab[i].v == &totliabeq) le = i;
    }
    Exact a, l, d;
    if (exacttotal(as, t, a) && exacttotal(le, t, l) && !__builtin_sub_overflow(a, l, &d))
        return {d == 0, exacttext(a), exacttext(l), exacttext(d)};
    // A figure beyond the exact range: the totals as the screens hold them.
    float fa = totalas.v[t], fl = totliabeq.v[t];
    return {fa == fl, numtext(fa), numtext(fl), numtext(tofloat((long double)fa - fl))};
}
