// The text report: each screen's window as plain lines, with the screens'
// own text forms, one section after another.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/report.h"

namespace {

constexpr int WIDTH = 76;  // the inside of a full-screen window

// A window's inside as text; put() writes like tput, at a window position.
// A figure or text that the screen wraps at the window's edge is written
// whole: a text report has no frame. The cells hold the fields' bytes,
// written as the screens show them.
struct Page {
    std::vector<std::string> rows;
    explicit Page(int n) : rows(n + 1, std::string(WIDTH, ' ')) {}
    void put(int y, int x, const std::string& s) {
        if (y < 1 || y >= (int)rows.size() || x < 1) return;
        std::string& r = rows[y];
        if (r.size() < x - 1 + s.size()) r.resize(x - 1 + s.size(), ' ');
        r.replace(x - 1, s.size(), s);
    }
    int write(FILE* out) const {
        size_t last = 0;
        for (size_t y = 1; y < rows.size(); ++y)
            if (rows[y].find_first_not_of(' ') != std::string::npos) last = y;
        for (size_t y = 1; y <= last; ++y) {
            std::string r = rows[y];
            r.erase(r.find_last_not_of(' ') + 1);
            if (std::fprintf(out, "%s\n", screentext(r).c_str()) < 0) return -1;
        }
        return 0;
    }
};

// The period headings of the statement and ratio screens; a label of the
// file of facts stands over its figures' column (col), cut to its width.
void periodheads(Page& p, const Report& r, int (*col)(int)) {
    int free = 1;  // the first column after the last heading and a blank
    for (int t = 0; t < 3; ++t) {
        if (t > 0 && r.periods <= t) continue;
        std::string h = periodhead(r, t);
        if (h == periodname[t]) {
            p.put(1, periodcol[t], h);
            continue;
        }
        // The page holds the screens' bytes: a label's characters as theirs.
        std::string b;
        if (!screenbytes(h, b)) {
            b.clear();
            for (char c : h) b += (unsigned char)c < 32 || (unsigned char)c >= 127 ? '?' : c;
        }
        h = b.substr(0, 10);
        int x = std::max(free, col(t) + 8 - (int)h.size());
        p.put(1, x, h);
        free = x + (int)h.size() + 1;
    }
}

int statements(const Report& r, int s, FILE* out) {
    Page p(s == 2 ? 22 : 21);
    for (const StmtHead& h : stmthead)
        if (h.screen == s) p.put(h.row, h.col, h.text);
    for (const RepLine& l : r.lines) {
        if (l.screen != s) continue;
        p.put(l.row, l.total >= 0 ? tottab[l.total].col : 3, l.label);
        for (int t = 0; t < r.periods; ++t) p.put(l.row, stmtcol(t), l.total >= 0 ? wholeform(l.value[t]) : l.text[t]);
    }
    if (s == 2) {
        p.put(stmthead[4].row, ratecol, r.sint);
        p.put(stmthead[5].row, ratecol, r.lint);
    }
    periodheads(p, r, stmtcol);
    if (std::fprintf(out, "%s\n", screenname[s]) < 0) return -1;
    return p.write(out);
}

int ratios(const Report& r, FILE* out) {
    Page p(21);
    for (const RatHead& h : rathead) p.put(h.row, 1, h.text);
    for (const RepRatio& q : r.ratios) {
        p.put(q.row, 3, q.label);
        for (int t = 0; t < r.periods; ++t)
            p.put(q.row, ratcol(t), q.whole ? wholeform(q.value[t]) : decform(q.value[t]));
    }
    periodheads(p, r, ratcol);
    if (std::fprintf(out, "RATIOS\n") < 0) return -1;
    return p.write(out);
}

int growth(const Report& r, int s, FILE* out) {
    Page p(21);
    p.put(1, 1, gheading[s]);
    int i = 0;
    for (const RepGrowLine& g : r.growlines) {
        if (g.screen != s) continue;
        int y = 3 + i++;
        p.put(y, 1, g.label);
        if (g.row < 0) continue;
        for (int c = 0; c < 5; ++c) {
            float v = r.grow[g.row][c];
            int x = grcol(c);
            if (g.form == '%') p.put(y, x + 2, pctform(v));
            else p.put(y, x, g.form == 2 ? decform(v) : wholeform(v));
        }
    }
    if (s == 0 && std::fprintf(out, "GROWTH PROJECTION (inputs from %s)\n", systext(r.growsrc).c_str()) < 0) return -1;
    return p.write(out);
}

int textbegin(FILE*) { return 0; }

int textone(const Report& r, int index, FILE* out) {
    // A form feed parts the reports for a printer; a terminal gets no
    // control character.
    if (index > 0 && std::fputs(isatty(fileno(out)) ? "\n" : "\f\n", out) < 0) return -1;
    std::string title = factshead(r);
    if (!title.empty() && std::fprintf(out, "%s\n", systext(title).c_str()) < 0) return -1;
    if (std::fprintf(out, "%s: %d %s, %s figures (annualised by %d)\n\n", systext(r.path).c_str(), r.periods,
                     r.periods == 1 ? "period" : "periods", kindname(r.kind), r.mult) < 0)
        return -1;
    for (int s = 0; s < 3; ++s)
        if (statements(r, s, out) != 0 || std::fprintf(out, "\n") < 0) return -1;
    if (ratios(r, out) != 0 || std::fprintf(out, "\n") < 0) return -1;
    if (figtextout(r, out) != 0 || std::fprintf(out, "\n") < 0) return -1;
    for (int s = 0; s < 2; ++s)
        if (growth(r, s, out) != 0 || (s == 0 && std::fprintf(out, "\n") < 0)) return -1;
    return 0;
}

int textend(FILE*, int) { return 0; }

}  // namespace

const RepStream textstream = {textbegin, textone, textend};
