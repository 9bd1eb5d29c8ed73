// The further analysis in the text report and on the page: one section
// after the projection, a block per heading of the table.
#include <algorithm>
#include <string>
#include <vector>

#include "report/analysis.h"
#include "report/report.h"

namespace {

// The change section's columns: amount and share of each comparison.
constexpr int CHGCOL[2][2] = {{41, 50}, {59, 68}};

std::string& at(std::string& row, int x, const std::string& s) {
    if ((int)row.size() < x - 1 + (int)s.size()) row.resize(x - 1 + s.size(), ' ');
    row.replace(x - 1, s.size(), s);
    return row;
}

// Puts s right-aligned in the n cells from column x (a longer one from x
// on), moved right where it would touch the text before it, which ends at
// column *last; *last becomes its own last column. A row of wide figures
// is then wider than the window rather than two figures reading as one.
void put(std::string& row, int x, int n, const std::string& s, int* last) {
    int from = std::max(x + std::max(0, n - (int)s.size()), *last + 2);
    at(row, from, s);
    *last = from + (int)s.size() - 1;
}

int line(FILE* out, std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return std::fprintf(out, "%s\n", s.c_str()) < 0 ? -1 : 0;
}

}  // namespace

std::string htmlesc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

namespace {

std::string hover(const FigDef& d) {
    std::string from;
    for (const std::string& k : d.from) from += (from.empty() ? "" : ", ") + k;
    return d.words + " (from " + from + ")";
}

}  // namespace

int figtextout(const Report& r, FILE* out) {
    const std::vector<FigDef>& tb = figtable();
    int bad = line(out, "FURTHER ANALYSIS") | line(out, "n/a: undefined, for a zero divisor or a period not held");
    for (int s = 0; s < nfigsections; ++s) {
        const std::string sec = figsections[s];
        // The change section pairs each amount with its share; a section of
        // flows (the cash flows) has a column for each period with one before it.
        bool change = false, pairs = s == figchange, any = false;
        for (const FigDef& d : tb)
            if (d.section == sec) change = d.change, any = true;
        if (!any) continue;  // no figures of a person's own
        std::string head;
        at(head, 1, sec);
        if (pairs) {
            for (int c = 0; c + 1 < r.periods && c < 2; ++c)
                at(head, CHGCOL[c][0],
                   r.facts.period_labels.empty() ? (c ? "Year 2 vs Year 3" : "Present vs Year 2")
                                                 : systext(changehead(r, c)));
        } else {
            for (int t = 0; t < (change ? r.periods - 1 : r.periods); ++t)
                at(head, periodcol[t], systext(periodhead(r, t)));
        }
        bad |= line(out, "") | line(out, head);
        if (change && r.periods < 2) {
            bad |= line(out, "  one period: nothing to compare");
            continue;
        }
        for (size_t k = 0; k < tb.size(); ++k) {
            const FigDef& d = tb[k];
            if (d.section != sec || (pairs && d.form == FIG_SHARE)) continue;
            std::string row;
            at(row, 3, d.label);
            int last = (int)row.size();
            const float* v = r.figures[k].value;
            if (pairs) {
                const float* share = r.figures[k + 1].value;  // each amount is followed by its share
                for (int c = 0; c + 1 < r.periods; ++c) {
                    put(row, CHGCOL[c][0], 8, figshown(d, v[c]), &last);
                    put(row, CHGCOL[c][1], 9, figshown(tb[k + 1], share[c]), &last);
                }
            } else {
                for (int t = 0; t < figslots(d, r.periods); ++t) put(row, 47 + 10 * t, 8, figshownin(r, k, t), &last);
            }
            bad |= line(out, row);
        }
    }
    return bad ? -1 : 0;
}

std::string fightml(const Report& r, const std::string& id) {
    const std::vector<FigDef>& tb = figtable();
    std::string h =
        "<h2>Further analysis</h2>\n<p class=\"note\">n/a: undefined, for a zero divisor or a period the "
        "file does not hold. Hover over a label for its formula and the lines it is computed from.</p>\n";
    for (int s = 0; s < nfigsections; ++s) {
        const std::string sec = figsections[s];
        bool change = false, any = false;
        for (const FigDef& d : tb)
            if (d.section == sec) change = d.change, any = true;
        int n = change ? r.periods - 1 : r.periods;
        if (n < 1 || !any) continue;
        h += "<table class=\"further\"><caption>" + htmlesc(sec) +
             "</caption>\n<thead><tr><th scope=\"col\">Figure</th>";
        for (int t = 0; t < n; ++t)
            h +=
                "<th scope=\"col\">" + htmlesc(systext(s == figchange ? changehead(r, t) : periodhead(r, t))) + "</th>";
        h += "</tr></thead>\n<tbody>\n";
        for (size_t k = 0; k < tb.size(); ++k) {
            const FigDef& d = tb[k];
            if (d.section != sec) continue;
            h += "<tr id=\"" + id + "-" + htmlesc(d.key) + "\"><th scope=\"row\" title=\"" + htmlesc(hover(d)) + "\">" +
                 htmlesc(d.label) + "</th>";
            for (int t = 0; t < n; ++t) {
                float v = r.figures[k].value[t];
                h += undefined(v) ? "<td class=\"na\" title=\"undefined\">n/a</td>"
                                  : "<td>" + htmlesc(figshownin(r, k, t)) + "</td>";
            }
            h += "</tr>\n";
        }
        h += "</tbody></table>\n";
    }
    return h;
}
