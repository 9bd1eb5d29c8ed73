// The CSV report (RFC 4180): one row per statement line, total, rate, ratio
// and projection line, each with its key and unit; period1 to period3 hold
// the periods, year1 to year5 the projection's years.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"

namespace {

// One report's rows, built whole and written at once.
struct Rows {
    std::string b;
    std::string file;  // the path as shown, the same on every row
    size_t row = 0;
    void text(std::string_view s) {
        csvcell(b, s);
        b += ',';
    }
    // The first cells of a row: the file, then its section, key, label (as
    // the screen writes it, less the blanks that place it) and unit. Those
    // four are the tables' own texts, the same in every report, so they are
    // made once for each row's key.
    void head(const Report& r, const char* section, const char* key, const char* name, const char* unit) {
        if (file.empty()) {
            std::swap(file, b);
            text(systext(r.path));
            std::swap(file, b);
        }
        b += file;
        // Every report has the same rows in the same order.
        static std::vector<std::pair<const char*, std::string>> made;
        if (row == made.size()) made.emplace_back();
        auto& [made_for, cells] = made[row++];
        if (made_for != key) {
            made_for = key;
            cells.clear();
            std::swap(cells, b);
            text(section);
            text(key);
            text(trimmed(name));
            text(unit);
            std::swap(cells, b);
        }
        b += cells;
    }
    // A figure in its shortest form, written in place.
    template <class T>
    void figure(T v) {
        char c[NUMROOM];
        b.append(c, numchars(c, v));
    }
    // The period and year cells: n figures from column `at` (0 the first
    // period, 3 the first year), the others empty.
    template <class T>
    void figures(const T* v, int n, int at) {
        for (int i = 0; i < 8; ++i) {
            if (i >= at && i < at + n) figure(v[i - at]);
            b += ',';
            if (i == 7) b += "\r\n";  // the note, empty
        }
    }
};

int csvbegin(FILE* out) {
    return std::fputs("file,section,key,label,unit,period1,period2,period3,year1,year2,year3,year4,year5,note\r\n",
                      out) < 0
               ? -1
               : 0;
}

int csvone(const Report& r, int, FILE* out) {
    Rows w;
    w.b.reserve(65536);  // a report of three periods is about 31 KB
    for (int s = 0; s < 3; ++s) {
        for (const RepLine& l : r.lines) {
            if (l.screen != s) continue;
            w.head(r, screenname[s], l.key, l.label, "amount");
            if (l.item >= 0) w.figures(l.read, r.periods, 0);
            else w.figures(l.value, r.periods, 0);
        }
    }
    for (const StmtHead& h : stmthead) {
        if (h.screen != 2 || (h.row != 21 && h.row != 22)) continue;
        w.head(r, screenname[2], h.row == 21 ? "sint" : "lint", h.text, "percent");
        w.figures(h.row == 21 ? &r.sintread : &r.lintread, 1, 0);
    }
    for (const RepRatio& q : r.ratios) {
        w.head(r, "RATIOS", q.key, q.label, q.unit);
        w.figures(q.value, r.periods, 0);
    }
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        w.head(r, gscreenname[g.screen == 0 ? 0 : 1], g.key, g.label, g.unit);
        w.figures(r.grow[g.row], 5, 3);
    }
    // The further figures: an undefined value is an empty cell that the
    // note names; a zone is its name; a change's periods are comparisons.
    for (const RepFigure& f : r.figures) {
        const FigDef& d = figtable()[f.def];
        w.head(r, d.section.c_str(), d.key.c_str(), d.label.c_str(), d.unit);
        std::string note;
        int n = figslots(d, r.periods);
        for (int i = 0; i < 8; ++i) {
            if (i < n && undefined(f.value[i]))
                note += (note.empty() ? "undefined: " : ", ") + (d.change ? changename(i) : std::string(periodname[i]));
            else if (i < n && d.form == FIG_ZONE) w.b += zonename(f.value[i]);
            else if (i < n) w.figure(f.value[i]);
            w.b += ',';
        }
        w.text(note);
        w.b.back() = '\r';
        w.b += '\n';
    }
    return std::fwrite(w.b.data(), 1, w.b.size(), out) == w.b.size() ? 0 : -1;
}

int csvend(FILE*, int) { return 0; }

}  // namespace

void csvcell(std::string& out, std::string_view s) {
    bool formula = !s.empty() && s[0] && std::strchr("=+-@\t\r", s[0]);
    // A plain loop: find_first_of calls memchr once a character.
    bool quote = formula;
    for (size_t i = 0; i < s.size() && !quote; ++i) quote = s[i] == ',' || s[i] == '"' || s[i] == '\r' || s[i] == '\n';
    if (!quote) {
        out += s;
        return;
    }
    out += '"';
    if (formula) out += '\'';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

const RepStream csvstream = {csvbegin, csvone, csvend};
