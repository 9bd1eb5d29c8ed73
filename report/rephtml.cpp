// The page writer: one self-contained HTML page with the statements, the
// ratio table, the projection and charts drawn as inline SVG. The page
// needs no script and fetches nothing.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "model/figtext.h"
#include "report/analysis.h"
#include "report/report.h"

namespace {

const char* const SCREENS[3] = {"Assets", "Liabilities and equity", "Income statement"};
const char* const GSCREENS[2] = {"Capitalization", "Profitability"};

// Fills that stay apart in greyscale print: dark, middle and light, each
// with a dark outline.
const char* const FILLS[3] = {"#1f3b73", "#e08a1e", "#cfe0f0"};

const char* const STYLE = R"(
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;color:#111;margin:1.5em auto;max-width:60em;padding:0 1em;font-size:11pt}
h1{font-size:1.5em;margin:0 0 .2em}h2{font-size:1.25em;margin:1.4em 0 .4em;border-bottom:2px solid #1f3b73}
h3{font-size:1.05em;margin:1em 0 .3em}
.meta{margin:0 0 1em;color:#333}.meta dt{font-weight:bold;float:left;clear:left;width:11em}.meta dd{margin:0 0 .1em 11em}
table{border-collapse:collapse;margin:.3em 0 1em;min-width:32em}
caption{text-align:left;font-weight:bold;padding:.2em 0}
th,td{padding:.12em .6em;border-bottom:1px solid #ccc}
thead th{border-bottom:2px solid #333;text-align:right}thead th:first-child{text-align:left}
tbody th{text-align:left;font-weight:normal}
td{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
tr.item th{padding-left:1.6em}tr.total th,tr.total td{font-weight:bold;border-top:1px solid #333}
tr.head th{font-weight:bold;padding-top:.5em;border-bottom:1px solid #999}
td.neg{color:#9b1c1c}
figure{margin:1em 0;break-inside:avoid;page-break-inside:avoid}
figcaption{font-weight:bold;margin-bottom:.3em}
svg{width:100%;height:auto;display:block;font-family:inherit;break-inside:avoid}
svg text{font-size:11px;fill:#111}svg .val{font-size:10px}svg .axis{stroke:#333;stroke-width:1}
svg .grid{stroke:#ddd;stroke-width:1}svg .mark{stroke:#111;stroke-width:.8}
svg .tick{font-size:9px}svg .axistitle{font-style:italic}
svg .halo{paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}
section.report{break-before:page;page-break-before:always}section.report:first-of-type{break-before:auto;page-break-before:auto}
@page{margin:14mm}
@media print{body{margin:0;max-width:none;padding:0;font-size:10pt}
 table,figure{break-inside:avoid;page-break-inside:avoid}h2,h3,caption{break-after:avoid;page-break-after:avoid}
 td.neg{color:#000}}
)";

// Where the page goes: the output, or a string while the first report is
// held back (the title depends on whether a second one follows).
struct Page {
    FILE* f;
    std::string* held = nullptr;
    bool ok = true;
    void put(const std::string& s) {
        if (held) held->append(s);
        else if (ok && std::fwrite(s.data(), 1, s.size(), f) != s.size()) ok = false;
    }
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[1024];
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        if (n < 0) ok = false;
        else put(std::string(buf, std::min<size_t>((size_t)n, sizeof buf - 1)));
    }
};

// Valid UTF-8 without a control character, as the page declares it.
std::string esc(const std::string& s) {
    std::string o;
    for (char c : systext(s)) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        case '\'': o += "&#39;"; break;
        default: o += c;
        }
    }
    return o;
}

std::string trimlead(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? "" : s.substr(i);
}

// A cell with its figure; negative figures get a class of their own.
std::string numcell(const std::string& text) {
    bool neg = !text.empty() && text[0] == '-';
    return std::string(neg ? "<td class=\"neg\">" : "<td>") + esc(text) + "</td>";
}

std::string growtext(float v, int form) { return form == '%' ? pcttextof(v) : figtext(v, form != 2); }

void headrow(Page& p, const char* first, int n, const char* const* names) {
    p.put("<thead><tr><th scope=\"col\">");
    p.put(first);
    p.put("</th>");
    for (int t = 0; t < n; ++t) p.printf("<th scope=\"col\">%s</th>", names[t]);
    p.put("</tr></thead>\n");
}

// The period columns' heading row: the labels of the file of facts, where
// it gives them.
void periodrow(Page& p, const char* first, const Report& r) {
    p.put("<thead><tr><th scope=\"col\">");
    p.put(first);
    p.put("</th>");
    for (int t = 0; t < r.periods; ++t) p.put("<th scope=\"col\">" + esc(systext(periodhead(r, t))) + "</th>");
    p.put("</tr></thead>\n");
}

// An amount as the page shows it: grouped by thousands for a data file with
// a file of facts (as its reader expects), else as today.
std::string amount(const Report& r, const std::string& text) {
    if (!r.facts.known) return text;
    size_t from = !text.empty() && text[0] == '-' ? 1 : 0, i = from;
    while (i < text.size() && std::isdigit((unsigned char)text[i])) ++i;
    size_t dot = i;
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && std::isdigit((unsigned char)text[i])) ++i;
    if (dot == from || i != text.size() || dot + 1 == text.size()) return text;
    std::string o = text.substr(0, from);
    for (size_t k = from; k < dot; ++k) {
        o += text[k];
        if (k + 1 < dot && (dot - k - 1) % 3 == 0) o += ',';
    }
    return o + text.substr(dot);
}

void statements(Page& p, const Report& r) {
    for (int s = 0; s < 3; ++s) {
        p.printf("<table class=\"statement\"><caption>%s</caption>\n", SCREENS[s]);
        periodrow(p, "Line", r);
        p.put("<tbody>\n");
        for (const RepLine& l : r.lines) {
            if (l.screen != s) continue;
            if (l.item < 0 && l.total < 0) {
                p.printf("<tr class=\"head\"><th scope=\"rowgroup\" colspan=\"%d\">%s</th></tr>\n", r.periods + 1,
                         esc(trimlead(l.label)).c_str());
                continue;
            }
            p.put(l.item >= 0 ? "<tr class=\"item\">" : "<tr class=\"total\">");
            p.put("<th scope=\"row\">" + esc(trimlead(l.label)) + "</th>");
            for (int t = 0; t < r.periods; ++t)
                p.put(numcell(amount(r, l.item >= 0 ? screentext(trimmed(l.text[t])) : figtext(l.value[t], true))));
            p.put("</tr>\n");
        }
        p.put("</tbody></table>\n");
    }
    p.put("<table class=\"rates\"><caption>Interest rates (percent)</caption><tbody>\n");
    p.put("<tr class=\"item\"><th scope=\"row\">Short-Term Interest Rate</th>" + numcell(screentext(trimmed(r.sint))) +
          "</tr>\n");
    p.put("<tr class=\"item\"><th scope=\"row\">Long-Term Interest Rate</th>" + numcell(screentext(trimmed(r.lint))) +
          "</tr>\n");
    p.put("</tbody></table>\n");
}

void ratios(Page& p, const Report& r) {
    p.put("<table class=\"ratios\"><caption>Ratios</caption>\n");
    periodrow(p, "Ratio", r);
    p.put("<tbody>\n");
    for (int k = 0; k < 17; ++k) {
        const RepRatio& q = r.ratios[k];
        if (k == 0 || std::strcmp(q.group, r.ratios[k - 1].group) != 0)
            p.printf("<tr class=\"head\"><th scope=\"rowgroup\" colspan=\"%d\">%s</th></tr>\n", r.periods + 1,
                     esc(q.group).c_str());
        p.put("<tr class=\"item\"><th scope=\"row\">" + esc(q.label) + "</th>");
        for (int t = 0; t < r.periods; ++t)
            p.put(numcell(q.whole ? amount(r, figtext(q.value[t], true)) : figtext(q.value[t], false)));
        p.put("</tr>\n");
    }
    p.put("</tbody></table>\n");
}

void growth(Page& p, const Report& r) {
    static const char* const years[5] = {"Year1", "Year2", "Year3", "Year4", "Year5"};
    for (int s = 0; s < 2; ++s) {
        p.printf("<table class=\"growth\"><caption>%s</caption>\n", GSCREENS[s]);
        headrow(p, "", 5, years);
        p.put("<tbody>\n");
        for (const RepGrowLine& g : r.growlines) {
            if (g.screen != s || !g.label[0]) continue;
            if (g.row < 0) {
                p.printf("<tr class=\"head\"><th scope=\"rowgroup\" colspan=\"6\">%s</th></tr>\n",
                         esc(trimlead(g.label)).c_str());
                continue;
            }
            p.put(g.label[0] == ' ' ? "<tr class=\"item\">" : "<tr>");
            p.put("<th scope=\"row\">" + esc(trimlead(g.label)) + "</th>");
            for (int c = 0; c < 5; ++c) {
                std::string t = growtext(r.grow[g.row][c], g.form);
                p.put(numcell(g.form == 0 ? amount(r, t) : t));
            }
            p.put("</tr>\n");
        }
        p.put("</tbody></table>\n");
    }
}

// ------------------------------------------------------------ charts

// A value scale with round ticks, always including 0.
struct Scale {
    double lo = 0, hi = 1, step = 1;
};

Scale scaleof(const std::vector<double>& vs) {
    double lo = 0, hi = 0;
    for (double v : vs)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    Scale s;
    if (hi - lo <= 0) {
        s.lo = 0, s.hi = 1, s.step = 0.25;
        return s;
    }
    double raw = (hi - lo) / 5;
    double mag = std::pow(10, std::floor(std::log10(raw)));
    double n = raw / mag;
    s.step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * mag;
    s.lo = std::floor(lo / s.step) * s.step;
    s.hi = std::ceil(hi / s.step) * s.step;
    return s;
}

// The digits of a whole number grouped by thousands: 1,500,000.
std::string grouped(const std::string& num) {
    size_t start = num[0] == '-' ? 1 : 0, end = num.find('.');
    if (end == std::string::npos) end = num.size();
    std::string o = num;
    for (size_t i = end; i > start + 3; i -= 3) o.insert(i - 3, ",");
    return o;
}

// A tick as people read it: 250,000, 2 M, 1.5 bn; a step beyond the
// trillions as a multiple of a power of ten, 5×10³⁷.
std::string ticktext(double v, double step) {
    if (std::fabs(v) < step / 1e6) v = 0;
    static const struct {
        double unit;
        const char* name;
    } named[] = {{1e12, " tn"}, {1e9, " bn"}, {1e6, " M"}};
    double unit = 1;
    std::string suffix;
    if (step >= 1e15) {
        int e = (int)std::floor(std::log10(step) + 1e-9);
        static const char* const sup[10] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
        unit = std::pow(10, e);
        suffix = "×10";
        for (char c : std::to_string(e)) suffix += sup[c - '0'];
    } else {
        for (const auto& n : named)
            if (step >= n.unit) {
                unit = n.unit, suffix = n.name;
                break;
            }
    }
    double x = v / unit, st = step / unit;
    int dec = st >= 1 ? 0 : (int)std::ceil(-std::log10(st) - 1e-9);
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", std::min(dec, 6), x);
    return grouped(unsignedzero(b)) + (x == 0 ? "" : suffix);
}

// The ticks of a scale, lowest first.
std::vector<double> ticks(const Scale& s) {
    std::vector<double> t;
    for (int i = 0; s.lo + i * s.step <= s.hi + s.step / 2; ++i) t.push_back(s.lo + i * s.step);
    return t;
}

// How far past the end of its scale an infinite figure's mark reaches.
constexpr double HEAD = 7;

// A bar mark's outline from base to end along the value axis (x when
// across is y), between c0 and c1 across it. An infinite figure's bar has no
// end on the scale: it runs past it into an arrow head.
std::string barpath(bool horiz, double base, double end, double c0, double c1, bool arrow) {
    auto pt = [&](double along, double across) {
        char b[48];
        std::snprintf(b, sizeof b, "%.1f,%.1f", horiz ? along : across, horiz ? across : along);
        return std::string(b);
    };
    if (!arrow) return "M" + pt(base, c0) + " L" + pt(end, c0) + " L" + pt(end, c1) + " L" + pt(base, c1) + " Z";
    double back = end > base ? -HEAD : HEAD;
    return "M" + pt(base, c0) + " L" + pt(end + back, c0) + " L" + pt(end, (c0 + c1) / 2) + " L" + pt(end + back, c1) +
           " L" + pt(base, c1) + " Z";
}

// A NaN has no place on a scale: a hollow diamond on the zero line.
std::string nanpath(double x, double y) {
    char b[96];
    std::snprintf(b, sizeof b, "M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z", x, y - 5, x + 5, y, x, y + 5, x - 5, y);
    return b;
}

// A mark's data: which scale it is drawn on and the value it stands for, so
// that a reader of the page (or a test) can tie the drawing to the number.
std::string markattr(const std::string& scale, const char* axis, double v) {
    // The spellings that a script's parseFloat reads back.
    char num[32];
    if (std::isnan(v)) std::snprintf(num, sizeof num, "NaN");
    else if (std::isinf(v)) std::snprintf(num, sizeof num, "%sInfinity", v < 0 ? "-" : "");
    else std::snprintf(num, sizeof num, "%.9g", v == 0 ? 0.0 : v);  // -0 too
    char b[160];
    std::snprintf(b, sizeof b, " data-scale=\"%s\" data-axis=\"%s\" data-value=\"%s\"", scale.c_str(), axis, num);
    return b;
}

void svgopen(Page& p, const std::string& id, int w, int h, const std::string& title, const std::string& desc,
             const char* kind = "chart") {
    p.printf("<svg viewBox=\"0 0 %d %d\" role=\"img\" aria-labelledby=\"%s-t %s-d\" class=\"%s\" id=\"%s\">\n", w, h,
             id.c_str(), id.c_str(), kind, id.c_str());
    p.put("<title id=\"" + id + "-t\">" + esc(title) + "</title>\n<desc id=\"" + id + "-d\">" + esc(desc) +
          "</desc>\n");
}

void legend(Page& p, int x, int y, int n, const char* const* names, const char* const* fills) {
    for (int i = 0; i < n; ++i) {
        p.printf("<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" fill=\"%s\" stroke=\"#111\" stroke-width=\".8\"/>",
                 x, y - 10, fills[i]);
        p.printf("<text x=\"%d\" y=\"%d\">%s</text>\n", x + 16, y, esc(names[i]).c_str());
        x += 22 + 7 * (int)std::strlen(names[i]);
    }
}

// The projection chart's bars: growth rows and their names.
const int PROJROWS[3] = {GR_EQUITY, GR_TOTAL_DEBT, GR_ASSETS};
const char* const PROJNAMES[3] = {"Total Equity", "Total Debt", "Total Assets"};

// The projection chart in words, for readers that cannot see it.
std::string projdesc(const Report& r) {
    std::string desc =
        "Bars: total equity, total debt and total assets for Year1 to Year5 on the left scale. "
        "Line: the debt/equity ratio on the right scale.";
    for (int c = 0; c < 5; ++c) {
        desc += " Year" + std::to_string(c + 1) + ":";
        for (int s = 0; s < 3; ++s)
            desc += std::string(" ") + PROJNAMES[s] + " " + figtext(r.grow[PROJROWS[s]][c], true) + (s < 2 ? "," : "");
        desc += ", debt/equity " + figtext(r.grow[GR_DEBT_EQUITY][c], false) + ".";
    }
    return desc;
}

// Where a text lands, estimated from its length: the page's fonts set a
// digit in at most 0.64 of the font size, and a line of text reaches 0.93
// of it above the baseline and 0.24 below.
struct Box {
    double x0, y0, x1, y1;
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

double textlen(const std::string& t, double size) { return 0.64 * size * (double)t.size(); }

// A horizontal text at its baseline; anchor -1 start, 0 middle, 1 end.
Box textbox(double x, double y, const std::string& t, double size, int anchor) {
    double w = textlen(t, size), x0 = x - w * (anchor + 1) / 2;
    return {x0, y - 0.93 * size, x0 + w, y + 0.24 * size};
}

// Whether the segment from (ax, ay) to (bx, by) passes through the box.
bool crosses(const Box& b, double ax, double ay, double bx, double by) {
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// The projection chart in two bands over one row of years: the
// debt/equity ratio as a line above, the three amounts as bars below, so
// that no figure of a bar can stand on the line.
void projchart(Page& p, const Report& r, const std::string& id) {
    const auto& rows = PROJROWS;
    const auto& names = PROJNAMES;
    const int W = 720, L = 78, R = W - 78;
    const int QT = 64, QB = 136;      // the ratio's band
    const int AT = 188, AB = 398;     // the amounts' band
    const double VAL = 10, TICK = 9;  // font sizes of the figures and the ticks
    double gw = (double)(R - L) / 5, bw = gw * 0.22;
    auto year = [&](int c) { return L + gw * (c + 0.5); };
    std::vector<double> amounts, ratios;
    for (int c = 0; c < 5; ++c) {
        for (int s : rows) amounts.push_back(r.grow[s][c]);
        ratios.push_back(r.grow[GR_DEBT_EQUITY][c]);
    }
    // The figure of a bar that runs below the scale stands where the years
    // would be: they move down.
    bool sunk = false;
    for (double v : amounts) sunk |= std::isinf(v) && v < 0;
    const int YEARS = AB + 18 + (sunk ? 26 : 0), H = YEARS + 34;
    Scale a = scaleof(amounts), q = scaleof(ratios);
    auto ya = [&](double v) { return AB - (v - a.lo) / (a.hi - a.lo) * (AB - AT); };
    auto yq = [&](double v) { return QB - (v - q.lo) / (q.hi - q.lo) * (QB - QT); };
    // Room inside the band for the figure written past each bar's end.
    for (int more = 0; more < 20; ++more) {
        bool up = false, down = false;
        for (double v : amounts) {
            if (!std::isfinite(v)) continue;
            double len = textlen(figtext((float)v, true), VAL);
            if (v >= 0) up |= ya(v) - 4 - len < AT;
            else down |= ya(v) + 5 + len > AB;
        }
        if (!up && !down) break;
        if (up) a.hi += a.step;
        if (down) a.lo -= a.step;
    }

    p.put(
        "<figure><figcaption>Five-year projection: equity, debt and assets, with the debt/equity ratio</figcaption>\n");
    svgopen(p, id, W, H, "Five-year projection", projdesc(r));
    // Grid and the two value axes, each with its ticks.
    std::vector<Box> taken;  // tick labels and figures already placed
    p.printf("<g class=\"valueaxis\" data-scale=\"%s-amount\" data-axis=\"y\">", id.c_str());
    for (double v : ticks(a)) {
        std::string t = ticktext(v, a.step);
        p.printf("<line class=\"grid\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>", L, R, ya(v), ya(v));
        p.printf("<line class=\"axis tick\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>", L - 3, L, ya(v), ya(v));
        p.printf("<text class=\"tick\" x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", L - 6, ya(v) + 3,
                 t.c_str());
    }
    p.put("</g>");
    p.printf("<g class=\"valueaxis\" data-scale=\"%s-ratio\" data-axis=\"y\">", id.c_str());
    for (double v : ticks(q)) {
        std::string t = ticktext(v, q.step);
        p.printf("<line class=\"grid\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>", L, R, yq(v), yq(v));
        p.printf("<line class=\"axis tick\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>", R, R + 3, yq(v), yq(v));
        p.printf("<text class=\"tick\" x=\"%d\" y=\"%.1f\">%s</text>\n", R + 6, yq(v) + 3, t.c_str());
        taken.push_back(textbox(R + 6, yq(v) + 3, t, TICK, -1));
    }
    p.put("</g>");
    p.printf("<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>", L, L, AT, AB);
    p.printf("<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>", R, R, QT, QB);
    p.printf("<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", L, R, ya(0), ya(0));
    p.printf(
        "<text class=\"axistitle\" transform=\"translate(16 %d) rotate(-90)\" text-anchor=\"middle\">Amount</text>",
        (AT + AB) / 2);
    p.printf(
        "<text class=\"axistitle\" transform=\"translate(%d %d) rotate(90)\" text-anchor=\"middle\">Debt/equity "
        "ratio</text>\n",
        W - 14, (QT + QB) / 2);
    p.printf("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">Year of the projection</text>\n", (L + R) / 2, H - 8);
    legend(p, L, 22, 3, names, FILLS);
    p.printf(
        "<line x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\" stroke=\"#111\" stroke-width=\"2\" stroke-dasharray=\"5 3\"/>"
        "<circle cx=\"%d\" cy=\"%d\" r=\"4\" fill=\"#fff\" stroke=\"#111\"/><text x=\"%d\" y=\"%d\">Debt/equity "
        "ratio</text>\n",
        R - 170, R - 146, 18, 18, R - 158, 18, R - 140, 22);

    for (int c = 0; c < 5; ++c) {
        double cx = year(c);
        p.printf("<text class=\"year\" x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">Year%d</text>\n", cx, YEARS, c + 1);
        for (int s = 0; s < 3; ++s) {
            double v = r.grow[rows[s]][c];
            double x = cx + (s - 1.5) * bw;
            std::string t = figtext(r.grow[rows[s]][c], true);
            // An infinite amount reaches past the top (or the bottom) of the scale.
            double end = std::isinf(v) ? (v > 0 ? AT - HEAD : AB + HEAD) : ya(v);
            std::string d =
                std::isnan(v) ? nanpath(x + bw / 2, ya(0)) : barpath(false, ya(0), end, x, x + bw, std::isinf(v));
            p.printf("<g class=\"point\"><path class=\"mark\"%s d=\"%s\" fill=\"%s\">",
                     markattr(id + "-amount", "y", v).c_str(), d.c_str(), std::isnan(v) ? "#fff" : FILLS[s]);
            p.put("<title>" + std::string(names[s]) + ", Year" + std::to_string(c + 1) + ": " + esc(t) +
                  "</title></path>");
            double ty = std::isnan(v) ? ya(0) - 8 : end + (v < 0 ? 5 : -4);
            p.printf(
                "<text class=\"val halo\" transform=\"translate(%.1f %.1f) rotate(-90)\" "
                "text-anchor=\"%s\">%s</text></g>\n",
                x + bw / 2 + 3.5, ty, v < 0 ? "end" : "start", esc(t).c_str());
        }
    }

    // The ratio's line joins the finite figures; a mark stands over its year.
    double px[5], py[5];
    bool on[5];
    std::string line;
    for (int c = 0; c < 5; ++c) {
        double v = r.grow[GR_DEBT_EQUITY][c];
        on[c] = std::isfinite(v);
        // Off the line: an infinite ratio above (below) the scale, a NaN on 0.
        px[c] = year(c);
        py[c] = std::isnan(v) ? yq(0) : std::isinf(v) ? (v > 0 ? QT - HEAD : QB + HEAD) : yq(v);
        if (!on[c]) continue;
        char b[48];
        std::snprintf(b, sizeof b, "%s%.1f,%.1f", line.empty() ? "" : " ", px[c], py[c]);
        line += b;
    }
    if (!line.empty())
        p.put("<polyline class=\"ratio\" points=\"" + line +
              "\" fill=\"none\" stroke=\"#111\" stroke-width=\"2\" stroke-dasharray=\"5 3\"/>\n");
    Box marks[5];
    for (int c = 0; c < 5; ++c) marks[c] = {px[c] - 4, py[c] - 4, px[c] + 4, py[c] + 4};
    // Each figure where it meets neither the line, a mark, a tick nor
    // another figure: above or below its mark, else beside it.
    static const struct {
        double dx, dy;
        int anchor;
    } spots[] = {{0, -8, 0}, {0, 16, 0}, {6, -7, -1}, {-6, -7, 1}, {6, 15, -1}, {-6, 15, 1}, {8, 4, -1}, {-8, 4, 1}};
    auto clear = [&](const Box& b) {
        if (b.x0 < 4 || b.x1 > R + 2 || b.y0 < QT - 20 || b.y1 > QB + 20) return false;
        Box wide{b.x0 - 1.5, b.y0 - 1.5, b.x1 + 1.5, b.y1 + 1.5};
        for (int k = 0; k < 5; ++k) {
            if (wide.meets(marks[k])) return false;
            int n = k + 1;
            while (n < 5 && !on[n]) ++n;
            if (on[k] && n < 5 && crosses(wide, px[k], py[k], px[n], py[n])) return false;
        }
        for (const Box& o : taken)
            if (wide.meets(o)) return false;
        return true;
    };
    for (int c = 0; c < 5; ++c) {
        double v = r.grow[GR_DEBT_EQUITY][c];
        std::string t = figtext(r.grow[GR_DEBT_EQUITY][c], false);
        size_t pick = 0;
        for (size_t k = 0; k < std::size(spots); ++k)
            if (clear(textbox(px[c] + spots[k].dx, py[c] + spots[k].dy, t, VAL, spots[k].anchor))) {
                pick = k;
                break;
            }
        double tx = px[c] + spots[pick].dx, ty = py[c] + spots[pick].dy;
        taken.push_back(textbox(tx, ty, t, VAL, spots[pick].anchor));
        p.printf("<g class=\"point\"><circle class=\"mark\"%s cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#fff\"%s>",
                 markattr(id + "-ratio", "y", v).c_str(), px[c], py[c],
                 std::isfinite(v) ? "" : " stroke-dasharray=\"2 1.5\"");
        p.put("<title>Debt/equity ratio, Year" + std::to_string(c + 1) + ": " + esc(t) + "</title></circle>");
        static const char* const anchors[3] = {"start", "middle", "end"};
        p.printf("<text class=\"val halo\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">%s</text></g>\n", tx, ty,
                 anchors[spots[pick].anchor + 1], esc(t).c_str());
    }
    p.put("</svg></figure>\n");
}

// One group of ratios: a band per ratio with a bar per period, each band on
// a scale of its own, since the ratios of a group differ in size; each band
// has its own value axis with its ticks under the bars.
void ratiochart(Page& p, const Report& r, int first, int last, const std::string& id) {
    // Room between the labels and the bars for the figure of a negative bar,
    // and after the scale for an infinite bar's head and figure.
    const int W = 720, LBL = 290, X0 = LBL + 60, X1 = W - 80, BAR = 11;
    const int bars = BAR * r.periods, band = bars + 30, T = 34;
    const int H = T + band * (last - first) + 26;
    std::string group = r.ratios[first].group;
    std::string desc =
        "Each ratio on its own scale; bars for " +
        std::string(r.periods == 2 ? "the present year and year 2" : "the present year, year 2 and year 3") + ".";
    for (int k = first; k < last; ++k) {
        desc += std::string(" ") + r.ratios[k].label + ":";
        for (int t = 0; t < r.periods; ++t)
            desc += " " + systext(periodhead(r, t)) + " " + figtext(r.ratios[k].value[t], r.ratios[k].whole) +
                    (t + 1 < r.periods ? "," : ".");
    }
    p.put("<figure><figcaption>" + esc(group) + " per period</figcaption>\n");
    svgopen(p, id, W, H, group + " per period", desc);
    std::string heads[3];
    const char* names[3];
    for (int t = 0; t < r.periods; ++t) heads[t] = systext(periodhead(r, t)), names[t] = heads[t].c_str();
    legend(p, X0, 18, r.periods, names, FILLS);
    for (int k = first; k < last; ++k) {
        const RepRatio& q = r.ratios[k];
        int y = T + band * (k - first);
        Scale sc = scaleof(std::vector<double>(q.value, q.value + r.periods));
        auto x = [&](double v) { return X0 + (v - sc.lo) / (sc.hi - sc.lo) * (X1 - X0); };
        int ay = y + 6 + bars;  // the band's value axis
        p.printf("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", LBL, y + 8 + bars / 2,
                 esc(q.label).c_str());
        p.printf(
            "<g class=\"valueaxis\" data-scale=\"%s-%d\"><line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" "
            "y2=\"%d\"/>",
            id.c_str(), k, X0, X1, ay, ay);
        for (double v : ticks(sc))
            p.printf(
                "<line class=\"axis tick\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\"/><text class=\"tick\" "
                "x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>",
                x(v), x(v), ay, ay + 3, x(v), ay + 12, ticktext(v, sc.step).c_str());
        p.put("</g>\n");
        p.printf("<line class=\"axis\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\"/>", x(0), x(0), y + 2, ay);
        p.printf("<line class=\"grid\" x1=\"0\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>\n", X1, y + band - 3, y + band - 3);
        for (int t = 0; t < r.periods; ++t) {
            double v = q.value[t];
            std::string txt = figtext(q.value[t], q.whole);
            int by = y + 4 + BAR * t;
            // An infinite ratio runs past the end of its scale.
            double end = std::isinf(v) ? (v > 0 ? X1 + HEAD : X0 - HEAD) : x(v);
            std::string d = std::isnan(v) ? nanpath(x(0), by + (BAR - 2) / 2.0)
                                          : barpath(true, x(0), end, by, by + BAR - 2, std::isinf(v));
            p.printf("<g class=\"point\"><path class=\"mark\"%s d=\"%s\" fill=\"%s\">",
                     markattr(id + "-" + std::to_string(k), "x", v).c_str(), d.c_str(),
                     std::isnan(v) ? "#fff" : FILLS[t]);
            p.put("<title>" + esc(q.label) + ", " + esc(systext(periodhead(r, t))) + ": " + esc(txt) +
                  "</title></path>");
            double tx = std::isnan(v) ? x(0) + 8 : end + (v < 0 ? -4 : 4);
            p.printf("<text class=\"val halo\" x=\"%.1f\" y=\"%d\" text-anchor=\"%s\">%s</text></g>\n", tx,
                     by + BAR - 3, v < 0 ? "end" : "start", esc(txt).c_str());
        }
    }
    p.printf(
        "<text class=\"axistitle\" x=\"%d\" y=\"%d\" text-anchor=\"middle\">Value of the ratio (each on its own "
        "scale; bars from 0)</text>\n",
        (X0 + X1) / 2, H - 8);
    p.put("</svg></figure>\n");
}

// The cash flows of each period that has one before it as a waterfall: the
// opening cash, each part of the statement of cash flows a step from where
// the last ended, and the closing cash.
void cashchart(Page& p, const Report& r, const std::string& id) {
    static const char* const keys[6] = {"cash_opening",        "operating_cash_flow", "investing_cash_flow",
                                        "financing_cash_flow", "cash_flow_other",     "cash_closing"};
    static const char* const names[6] = {"Opening cash", "Operating", "Investing",
                                         "Financing",    "Other",     "Closing cash"};
    static const std::vector<int> at = [] {
        std::vector<int> v;
        const std::vector<FigDef>& tb = figtable();
        for (const char* k : keys)
            for (size_t i = 0; i < tb.size(); ++i)
                if (tb[i].key == k) v.push_back((int)i);
        return v;
    }();
    int bands = r.periods - 1;
    if (bands < 1 || at.size() != 6) return;
    const int W = 720, X0 = 80, X1 = W - 16, BAND = 200, T = 30, PLOT = 140;
    const int H = T + BAND * bands;
    const double CW = (X1 - X0) / 6.0;
    std::string desc = "From the opening to the closing cash, each part of the statement of cash flows a step.";
    for (int t = 0; t < bands; ++t) {
        desc += " " + systext(periodhead(r, t)) + ":";
        for (int i = 0; i < 6; ++i)
            desc += std::string(" ") + names[i] + " " + wholeform(r.figures[(size_t)at[(size_t)i]].value[t]) +
                    (i < 5 ? "," : ".");
    }
    p.put("<figure><figcaption>Cash flows per period</figcaption>\n");
    svgopen(p, id, W, H, "Cash flows per period", desc, "waterfall");
    for (int t = 0; t < bands; ++t) {
        int top = T + BAND * t;
        double v[6];
        bool drawn = true;
        for (int i = 0; i < 6; ++i) {
            v[i] = r.figures[(size_t)at[(size_t)i]].value[t];
            drawn = drawn && std::isfinite(v[i]);
        }
        p.printf("<text x=\"0\" y=\"%d\" font-weight=\"bold\">%s</text>\n", top - 8,
                 esc(systext(periodhead(r, t))).c_str());
        if (!drawn) {
            p.printf("<text x=\"%d\" y=\"%d\">not drawn: a figure is undefined or beyond any scale</text>\n", X0,
                     top + PLOT / 2);
            continue;
        }
        // Each bar from where the one before it ended; the ends of the cash
        // bars from 0.
        double from[6], to[6], run = 0;
        for (int i = 0; i < 6; ++i) {
            from[i] = i == 0 || i == 5 ? 0 : run;
            to[i] = i == 5 ? v[i] : from[i] + v[i];
            run = to[i];
        }
        std::vector<double> levels(from, from + 6);
        levels.insert(levels.end(), to, to + 6);
        Scale sc = scaleof(levels);
        auto y = [&](double a) { return top + (sc.hi - a) / (sc.hi - sc.lo) * PLOT; };
        p.printf(
            "<g class=\"valueaxis\" data-scale=\"%s-%d\"><line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" "
            "y2=\"%d\"/>",
            id.c_str(), t, X0, X0, top, top + PLOT);
        for (double a : ticks(sc))
            p.printf(
                "<line class=\"grid\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/><text class=\"tick\" "
                "x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>",
                X0, X1, y(a), y(a), X0 - 4, y(a) + 3, ticktext(a, sc.step).c_str());
        p.put("</g>\n");
        p.printf("<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", X0, X1, y(0), y(0));
        for (int i = 0; i < 6; ++i) {
            double x0 = X0 + CW * i + CW * 0.2, x1 = x0 + CW * 0.6;
            std::string txt = wholeform((float)v[i]);
            p.printf("<g class=\"step\" data-from=\"%.9g\" data-to=\"%.9g\"><path class=\"mark\" d=\"%s\" fill=\"%s\">",
                     from[i], to[i], barpath(false, y(from[i]), y(to[i]), x0, x1, false).c_str(),
                     i == 0 || i == 5 ? FILLS[0]
                     : v[i] < 0       ? FILLS[1]
                                      : FILLS[2]);
            p.put("<title>" + esc(names[i]) + ", " + esc(systext(periodhead(r, t))) + ": " + esc(txt) +
                  "</title></path>");
            double ty = std::min(y(from[i]), y(to[i])) - 3;
            p.printf("<text class=\"val halo\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", (x0 + x1) / 2,
                     ty, esc(txt).c_str());
            p.printf("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text></g>\n", (x0 + x1) / 2, top + PLOT + 16,
                     esc(names[i]).c_str());
            if (i < 5)
                p.printf(
                    "<line class=\"grid\" stroke-dasharray=\"3 2\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" "
                    "y2=\"%.1f\"/>\n",
                    x1, x1 + CW * 0.4, y(to[i]), y(to[i]));
        }
    }
    p.put("</svg></figure>\n");
}

void onereport(Page& p, const Report& r, int n, const std::string& date) {
    std::string id = "r" + std::to_string(n);
    std::string title = factshead(r);
    p.put("<section class=\"report\" id=\"" + id + "\">\n<h1>" + esc(title.empty() ? r.name : systext(title)) +
          "</h1>\n<dl class=\"meta\">");
    p.put("<dt>Data file</dt><dd>" + esc(r.path) + "</dd>");
    p.printf("<dt>Periods</dt><dd>%d (", r.periods);
    for (int t = 0; t < r.periods; ++t) p.put((t ? ", " : "") + esc(systext(periodhead(r, t))));
    p.printf(")</dd><dt>Kind of period</dt><dd>%s (ratios annualised by %d)</dd>", kindname(r.kind), r.mult);
    p.put("<dt>Growth inputs</dt><dd>" + esc(r.growsrc == "statements" ? "from the statements" : r.growsrc) + "</dd>");
    p.put("<dt>Date of the run</dt><dd>" + date + "</dd></dl>\n");

    p.put("<h2>Statements</h2>\n");
    statements(p, r);
    p.put("<h2>Ratios</h2>\n");
    ratios(p, r);
    if (r.periods > 1) {
        int first = 0;
        for (int k = 1; k <= 17; ++k)
            if (k == 17 || std::strcmp(r.ratios[k].group, r.ratios[first].group) != 0) {
                ratiochart(p, r, first, k, id + "-g" + std::to_string(first));
                first = k;
            }
    }
    p.put(fightml(r, id));
    cashchart(p, r, id + "-flows");
    p.put("<h2>Growth projection</h2>\n");
    projchart(p, r, id + "-proj");
    growth(p, r);
    p.put("</section>\n");
}

void head(Page& p, const std::string& title) {
    p.put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    p.put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    p.put("<title>" + esc(title) + "</title>\n<style>" + std::string(STYLE) + "</style>\n</head>\n<body>\n");
}

// One page at a time: its date, and its first report until the title
// (which names a report that stands alone) is known.
struct Run {
    std::string date, first, name;
} run;

// Writes the page's head and the report held back.
void release(Page& p, const std::string& title) {
    head(p, title);
    p.put(run.first);
    std::string().swap(run.first);
}

int htmlbegin(FILE* out) {
    std::string why;
    run = Run{};
    return out && rundate(run.date, why) ? 0 : -1;
}

int htmlone(const Report& rep, int index, FILE* out) {
    Page p{out};
    if (index == 0) {
        std::string title = factshead(rep);
        run.name = title.empty() ? rep.name : systext(title);
        p.held = &run.first;
    } else if (index == 1) {
        release(p, "KORVANTA report");
    }
    onereport(p, rep, index, run.date);
    return p.ok ? 0 : -1;
}

int htmlend(FILE* out, int count) {
    Page p{out};
    if (count <= 1) release(p, count ? "KORVANTA report: " + run.name : "KORVANTA report");
    p.put("</body>\n</html>\n");
    if (std::fflush(out) != 0 || std::ferror(out)) p.ok = false;
    return p.ok ? 0 : -1;
}

}  // namespace

bool rundate(std::string& date, std::string& why) {
    // A fixed date makes a page that can be built again byte for byte.
    const char* sde = std::getenv("SOURCE_DATE_EPOCH");
    struct tm tm;
    time_t now;
    if (sde && *sde) {
        // Seconds as `date +%s` writes them, up to the last day of 9999.
        const long long LAST = 253402300799;
        long long secs = 0;
        const char* end = sde + std::strlen(sde);
        auto [at, ec] = std::from_chars(sde, end, secs);
        if (*sde < '0' || *sde > '9' || ec != std::errc() || at != end || secs > LAST) {
            bool digits = std::strspn(sde, "0123456789") == std::strlen(sde);
            std::string shown;
            for (const char* c = sde; *c && shown.size() < 40; ++c) shown += *c >= ' ' && *c < 127 ? *c : '?';
            why = "SOURCE_DATE_EPOCH '" + shown + "' is " +
                  (digits ? "past the year 9999" : "not a whole number of seconds since 1970-01-01 00:00 UTC");
            return false;
        }
        now = (time_t)secs;
        gmtime_r(&now, &tm);
    } else {
        now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
    date = b;
    return true;
}

const RepStream htmlstream = {htmlbegin, htmlone, htmlend};
