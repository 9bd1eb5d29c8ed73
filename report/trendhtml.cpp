// The trend as one self-contained HTML page: a line chart per figure over
// the periods, the present year marked, an undefined period left as a gap.
// Inline SVG, no script, nothing fetched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/figures.h"
#include "report/analysis.h"
#include "report/report.h"
#include "report/trend.h"

namespace {

const char STYLE[] = R"(body{font-family:system-ui,sans-serif;margin:1.5em auto;max-width:62em;padding:0 1em;color:#111}
h1{font-size:1.4em}h2{font-size:1.15em;margin:1.4em 0 .4em;border-bottom:1px solid #999}
.charts{display:grid;grid-template-columns:repeat(auto-fill,minmax(19em,1fr));gap:.6em 1.2em}
figure{margin:0;break-inside:avoid}figcaption{font-size:.9em;font-weight:bold}
svg{width:100%;height:auto;display:block}svg text{font-size:10px;fill:#111}
svg .axis{stroke:#333;stroke-width:1}svg .line{fill:none;stroke:#1f4e8c;stroke-width:1.6}
svg .dot{fill:#1f4e8c}svg .present{stroke:#9b1c1c;stroke-dasharray:3 2}
section.trend{break-before:page}section.trend:first-of-type{break-before:auto}
)";

constexpr int W = 320, H = 130, L = 58, R = 8, T = 8, B = 22;

std::string esc(const std::string& s) { return htmlesc(systext(s)); }

std::string shown(const TrendRow& row, float v) {
    if (std::isnan(v)) return "n/a";
    if (row.def >= 0) return figshown(figtable()[(size_t)row.def], v);
    return figtext(v, row.ratio < 0 || ratwhole(row.ratio));
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

std::string chart(const Trend& t, const TrendRow& row) {
    int n = t.periods;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(row.v[(size_t)i]))
            lo = std::min(lo, (double)row.v[(size_t)i]), hi = std::max(hi, (double)row.v[(size_t)i]);
    std::string s = "<figure><figcaption>" + esc(row.label) +
                    (t.ttm ? " <small>(TTM " + esc(shown(row, row.v[(size_t)n])) + ")</small>" : "") +
                    "</figcaption>\n";
    s += "<svg viewBox=\"0 0 " + std::to_string(W) + " " + std::to_string(H) + "\" role=\"img\" aria-label=\"" +
         esc(row.label) + " over " + std::to_string(n) + " periods\">\n";
    auto x = [&](int i) { return n > 1 ? L + (double)(W - L - R) * i / (n - 1) : L + (W - L - R) / 2.0; };
    double span = hi > lo ? hi - lo : 1;
    auto y = [&](double v) { return T + (H - T - B) * (hi > lo ? (hi - v) / span : 0.5); };
    s += "<line class=\"axis\" x1=\"" + fmt(L) + "\" y1=\"" + fmt(H - B) + "\" x2=\"" + fmt(W - R) + "\" y2=\"" +
         fmt(H - B) + "\"/>\n";
    if (t.present >= 0 && t.present < n)
        s += "<line class=\"present\" x1=\"" + fmt(x(t.present)) + "\" y1=\"" + fmt(T) + "\" x2=\"" +
             fmt(x(t.present)) + "\" y2=\"" + fmt(H - B) + "\"><title>present year</title></line>\n";
    if (lo > hi) {
        s += "<text x=\"" + fmt(W / 2.0) + "\" y=\"" + fmt(H / 2.0) +
             "\" text-anchor=\"middle\">n/a in every period</text>\n";
    } else {
        s += "<text x=\"" + fmt(L - 4) + "\" y=\"" + fmt(y(hi) + 4) + "\" text-anchor=\"end\">" +
             esc(shown(row, (float)hi)) + "</text>\n";
        if (hi > lo)
            s += "<text x=\"" + fmt(L - 4) + "\" y=\"" + fmt(y(lo) + 4) + "\" text-anchor=\"end\">" +
                 esc(shown(row, (float)lo)) + "</text>\n";
        // A run of defined periods is one line; an undefined period breaks it.
        std::string pts;
        auto flush = [&] {
            if (pts.find(' ') != std::string::npos) s += "<polyline class=\"line\" points=\"" + pts + "\"/>\n";
            pts.clear();
        };
        for (int i = 0; i < n; ++i) {
            float v = row.v[(size_t)i];
            if (!std::isfinite(v)) {
                flush();
                continue;
            }
            pts += (pts.empty() ? "" : " ") + fmt(x(i)) + "," + fmt(y(v));
            s += "<circle class=\"dot\" cx=\"" + fmt(x(i)) + "\" cy=\"" + fmt(y(v)) + "\" r=\"2.2\"><title>" +
                 esc(t.labels[(size_t)i]) + ": " + esc(shown(row, v)) + "</title></circle>\n";
        }
        flush();
    }
    int step = std::max(1, (n + 5) / 6);
    for (int i = 0; i < n; i += step)
        s += "<text x=\"" + fmt(x(i)) + "\" y=\"" + fmt(H - 6) + "\" text-anchor=\"middle\">" +
             esc(t.labels[(size_t)i]) + "</text>\n";
    return s + "</svg></figure>\n";
}

int begin(FILE* out) {
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>KORVANTA trend</title>\n<style>" +
        std::string(STYLE) + "</style>\n</head>\n<body>\n";
    return std::fputs(h.c_str(), out) < 0 ? -1 : 0;
}

int one(const Trend& t, int, FILE* out) {
    std::string s = "<section class=\"trend\">\n<h1>Trend: " + esc(t.path) + "</h1>\n<p>" + std::to_string(t.periods) +
                    (t.periods == 1 ? " period" : " periods") + ", " + kindname(t.kind) +
                    (t.present >= 0 ? ", present year " + esc(t.labels[(size_t)t.present]) + " (dashed)" : "") +
                    "; a gap where a figure is undefined.</p>\n";
    std::string group;
    for (const TrendRow& row : t.rows) {
        if (row.group != group) {
            s += std::string(group.empty() ? "" : "</div>\n") + "<h2>" + esc(row.group) +
                 "</h2>\n<div class=\"charts\">\n";
            group = row.group;
        }
        s += chart(t, row);
    }
    s += "</div>\n</section>\n";
    return std::fwrite(s.data(), 1, s.size(), out) == s.size() ? 0 : -1;
}

int end(FILE* out, int) {
    if (std::fputs("</body>\n</html>\n", out) < 0 || std::fflush(out) != 0) return -1;
    return 0;
}

}  // namespace

const TrendStream trendhtml = {begin, one, end};
