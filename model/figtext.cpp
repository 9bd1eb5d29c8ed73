// The screens' text forms of a figure, their cells and entry fields, and
// the trimming the reports use (their own forms are in numtext.cpp).
#include "model/figtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/model.h"

namespace {

// The program keeps 9 cells for a figure. A wider text, an infinity or a
// NaN is shown in a form that fits them and still tells the size.
void figure(char* out, size_t room, const char* fmt, float dec) {
    double v = dec;
    char buf[64];
    if (std::isnan(v)) {
        std::snprintf(buf, sizeof buf, "%8s", "nan");
    } else if (std::isinf(v)) {
        std::snprintf(buf, sizeof buf, "%8s", v < 0 ? "-inf" : "inf");
    } else {
        std::snprintf(buf, sizeof buf, fmt, v);
        if (std::strlen(buf) > 9) {
            for (int prec = 3; prec >= 0 && std::strlen(buf) > 9; --prec)
                std::snprintf(buf, sizeof buf, "%.*e", prec, v);
            std::snprintf(out, room, "%9.9s", buf);
            return;
        }
    }
    std::snprintf(out, room, "%s", buf);
}

}  // namespace

void wholetext(char out[10], float dec) { figure(out, 10, "%8.0f", dec); }

void dectext(char out[10], float dec) { figure(out, 10, "%8.2f", dec); }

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

void pcttext(char* out, size_t n, double v) {
    char b[64];
    snprintf(b, sizeof b, "%3.2f%%", v);
    if (strlen(b) <= 9) {
        snprintf(out, n, "%s", b);
        return;
    }
    expfit(out, n, v, 9, "%");
}

// A whole number, without the maths library: from 2^52 on every double is.
static bool whole(double v) { return std::fabs(v) >= 0x1p52 || (double)(long long)v == v; }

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
            double m = roundhalf(v / tenpow(k));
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

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}
