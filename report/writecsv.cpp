// The CSV report (RFC 4180): one row per statement line, total, rate, ratio
// and projection line; columns 1 to 3 are the periods, 1 to 5 the years of
// the projection. Values at full single precision.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "report/report.h"

namespace {

// A line being built; a field that does not fit is cut (no label, name or
// number comes near the room).
struct Line {
    char b[1024];
    size_t n = 0;
    void add(char c) {
        if (n < sizeof b) b[n++] = c;
    }
    void add(const char* s, size_t len) {
        size_t m = len < sizeof b - n ? len : sizeof b - n;
        std::memcpy(b + n, s, m);
        n += m;
    }
    // s as one field, quoted when it holds a comma, a quote or a line end.
    void field(const char* s, size_t len) {
        bool quote = false;
        for (size_t i = 0; i < len && !quote; ++i) quote = s[i] == ',' || s[i] == '"' || s[i] == '\r' || s[i] == '\n';
        if (!quote) return add(s, len);
        add('"');
        for (size_t i = 0; i < len; ++i) {
            if (s[i] == '"') add('"');
            add(s[i]);
        }
        add('"');
    }
    // A label as the screen writes it, less the blanks that place it.
    void label(const char* s) {
        while (*s == ' ') ++s;
        size_t len = std::strlen(s);
        while (len && s[len - 1] == ' ') --len;
        field(s, len);
    }
    void number(float v) {
        if (!std::isfinite(v)) {
            std::string t = numtext(v);
            return add(t.data(), t.size());
        }
        char t[32];
        auto r = std::to_chars(t, t + sizeof t, v);
        add(t, (size_t)(r.ptr - t));
    }
};

int row(FILE* out, const Report& r, const char* section, const char* text, const float* v, int n) {
    Line line;
    line.field(r.path.data(), r.path.size());
    line.add(',');
    line.field(section, std::strlen(section));
    line.add(',');
    line.label(text);
    for (int i = 0; i < 5; ++i) {
        line.add(',');
        if (i < n) line.number(v[i]);
    }
    line.add(",\r\n", 3);
    return std::fwrite(line.b, 1, line.n, out) == line.n ? 0 : -1;
}

// A further figure: an undefined value is an empty cell, and the note says
// which are undefined; a zone is its name.
int figrow(FILE* out, const Report& r, const FigDef& d, const RepFigure& f) {
    Line line;
    line.field(r.path.data(), r.path.size());
    line.add(',');
    line.field(d.section.data(), d.section.size());
    line.add(',');
    line.field(d.label.data(), d.label.size());
    std::string note;
    int n = figslots(d, r.periods);
    for (int i = 0; i < 5; ++i) {
        line.add(',');
        if (i >= n) continue;
        if (undefined(f.value[i])) {
            note += (note.empty() ? "undefined: " : ", ") + (d.change ? changename(i) : std::string(periodname[i]));
        } else if (d.form == FIG_ZONE) {
            line.label(zonename(f.value[i]));
        } else {
            line.number(f.value[i]);
        }
    }
    line.add(',');
    line.field(note.data(), note.size());
    line.add("\r\n", 2);
    return std::fwrite(line.b, 1, line.n, out) == line.n ? 0 : -1;
}

int csvbegin(FILE* out) { return std::fputs("file,section,label,1,2,3,4,5,note\r\n", out) < 0 ? -1 : 0; }

int csvone(const Report& r, int, FILE* out) {
    int bad = 0;
    for (int s = 0; s < 3; ++s) {
        for (const RepLine& l : r.lines)
            if (l.screen == s) bad |= row(out, r, screenname[s], l.label, l.value, r.periods);
    }
    for (const StmtHead& h : stmthead) {
        if (h.row == 21 && h.screen == 2) bad |= row(out, r, screenname[2], h.text, &r.sintv, 1);
        if (h.row == 22 && h.screen == 2) bad |= row(out, r, screenname[2], h.text, &r.lintv, 1);
    }
    for (const RepRatio& q : r.ratios) bad |= row(out, r, "RATIOS", q.label, q.value, r.periods);
    for (const RepGrowLine& g : r.growlines) {
        if (g.row < 0) continue;
        const char* sec = gscreenname[g.screen == 0 ? 0 : 1];
        bad |= row(out, r, sec, g.label, r.grow[g.row], 5);
    }
    for (const RepFigure& f : r.figures) bad |= figrow(out, r, figtable()[f.def], f);
    return bad ? -1 : 0;
}

int csvend(FILE*, int) { return 0; }

}  // namespace

const RepStream csvstream = {csvbegin, csvone, csvend};

int writecsv(const std::vector<Report>& reps, FILE* out) { return writestream(csvstream, reps, out); }
