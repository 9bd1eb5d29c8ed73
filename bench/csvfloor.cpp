// The batch CSV floor: the least a program can do to turn data files into
// the CSV report's bytes. It reads each file whole, splits its data line,
// reads every figure once and writes the report's rows: the same heads, the
// same number of figure cells in the same places, each figure written by
// the same shortest form (to_chars) the report uses. It computes nothing,
// so its figures are the file's own, taken in turn (where the report has a
// fraction, a seventh of one, so that it takes the digits a computed one
// does).
//
//   kvcsvfloor LAYOUT DIR NAME...
//
// LAYOUT is korvanta's CSV report of one data file: its rows give the heads
// and which cells hold a figure (a whole one, a single- or a double-precision
// one) and which a text that is copied.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Cell { EMPTY, WHOLE, SINGLE, DOUBLE, TEXT };

struct Row {
    std::string head;  // section, key, label and unit, each with its comma
    Cell cell[8];
    std::string text[8];
    std::string note;  // the last cell, with the line end
};

// The report's form of a figure: fixed when it takes fewer than 10 digits.
template <class T>
char* shortest(char* b, T v) {
    if (v == 0) return b + (*b = '0', 1);
    char* e = std::to_chars(b, b + 64, v, std::chars_format::fixed).ptr;
    int digits = 0;
    for (char* p = b; p < e; ++p) digits += *p >= '0' && *p <= '9';
    if (digits < 10) return e;
    return std::to_chars(b, b + 64, v).ptr;
}

// The cells of one CSV line (no quoted cell in the figures' places).
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> c(1);
    bool q = false;
    for (char ch : line) {
        if (ch == '"') q = !q;
        if (ch == ',' && !q) c.emplace_back();
        else c.back() += ch;
    }
    return c;
}

Cell kind(const std::string& s) {
    if (s.empty()) return EMPTY;
    char* end;
    double d = std::strtod(s.c_str(), &end);
    if (*end) return TEXT;
    char b[64];
    if (std::string(b, shortest(b, (float)d)) == s) return (double)(long long)d == d ? WHOLE : SINGLE;
    if (std::string(b, shortest(b, d)) == s) return DOUBLE;
    return TEXT;
}

std::vector<Row> layout(const char* path) {
    std::vector<Row> rows;
    FILE* f = std::fopen(path, "rb");
    if (!f) return rows;
    char line[4096];
    bool first = true;
    while (std::fgets(line, sizeof line, f)) {
        if (first) {
            first = false;
            continue;
        }
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        std::vector<std::string> c = split(l);
        if (c.size() < 14) continue;
        Row r;
        for (int i = 1; i <= 4; ++i) r.head += c[(size_t)i] + ",";
        for (int i = 0; i < 8; ++i) {
            r.text[i] = c[(size_t)i + 5];
            r.cell[i] = kind(r.text[i]);
        }
        for (size_t i = 13; i < c.size(); ++i) r.note += (i > 13 ? "," : "") + c[i];
        r.note += "\r\n";
        rows.push_back(r);
    }
    std::fclose(f);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvcsvfloor LAYOUT DIR NAME...\n");
        return 2;
    }
    std::vector<Row> rows = layout(argv[1]);
    if (rows.empty() || chdir(argv[2]) != 0) return 1;
    std::fputs("file,section,key,label,unit,period1,period2,period3,year1,year2,year3,year4,year5,note\r\n", stdout);
    static char buf[16385];
    std::string out;
    for (int a = 3; a < argc; ++a) {
        std::string path = std::string(argv[a]) + "61";
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0) continue;
        buf[n] = 0;
        // Every field of the data line read once.
        double fig[128];
        int nfig = 0;
        char* p = std::strchr(buf, '\n');
        for (p = p ? p + 1 : buf + n; *p && *p != '\r' && *p != '\n' && nfig < 128;) {
            char* bar = std::strchr(p, '|');
            if (!bar) break;
            *bar = 0;
            fig[nfig++] = std::strtod(p, nullptr);
            p = bar + 1;
        }
        if (nfig == 0) continue;
        out.clear();
        int at = 0;
        char b[64];
        for (const Row& r : rows) {
            out += path;
            out += ',';
            out += r.head;
            for (int i = 0; i < 8; ++i) {
                double v = fig[at];
                if (r.cell[i] == WHOLE || r.cell[i] == SINGLE || r.cell[i] == DOUBLE) at = (at + 1) % nfig;
                if (r.cell[i] == WHOLE) out.append(b, shortest(b, (float)v));
                else if (r.cell[i] == SINGLE) out.append(b, shortest(b, (float)(v / 7)));
                else if (r.cell[i] == DOUBLE) out.append(b, shortest(b, v / 7));
                else if (r.cell[i] == TEXT) out += r.text[i];
                out += ',';
            }
            out += r.note;
        }
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
