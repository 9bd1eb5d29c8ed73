// korvanta import: figures from the program's own reports, from statement
// tables (CSV or workbook) through a map, and from the program's workbook
// edited in a spreadsheet, into one data file written by the program's own
// writer. Whatever it cannot read exactly it refuses, and then writes
// nothing.
#include <csv.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/history.h"
#include "model/model.h"
#include "report/cli.h"
#include "report/import.h"
#include "report/report.h"

using nlohmann::json;

namespace {

// ------------------------------------------------------------ options

struct ImportOpts {
    std::vector<std::string> sources;
    std::string name, map, periods, rates, sheet;
    char kind = 0;
    long long scale = 1;
    bool comma = false, replace = false;
};

struct IOpt {
    const char* lng;
    int shrt;
    const char* arg;
    const char* help;
};

// Long options without a letter have codes above any character.
enum { O_PERIODS = 256, O_KIND, O_RATES, O_SCALE, O_COMMA, O_SHEET, O_REPLACE, O_HELP };

const IOpt iopts[] = {
    {"name", 'n', "NAME", "the data file to write: acme writes ACME61"},
    {"map", 'm', "MAP", "a table's map: a TOML file, hledger or korvanta"},
    {"periods", O_PERIODS, "LIST", "the columns to take, in the data file's order"},
    {"kind", O_KIND, "A|M|Q", "the kind of period (else the source's, else A)"},
    {"rates", O_RATES, "SHORT,LONG", "interest rates in percent, where the source has none"},
    {"scale", O_SCALE, "N", "divide every figure by N (1000: in thousands)"},
    {"decimal-comma", O_COMMA, nullptr, "figures are written 1.234.567,89"},
    {"sheet", O_SHEET, "SHEET", "a workbook's sheet to read (default: the first)"},
    {"replace", O_REPLACE, nullptr, "replace an existing data file, whole or not at all"},
};

int wrongopt(const std::string& what) {
    std::fprintf(stderr, "korvanta: import: %s; see 'korvanta --help'\n", systext(what).c_str());
    return EXIT_USAGE;
}

int parseopts(int argc, char** argv, ImportOpts& o) {
    std::vector<option> lo;
    std::string so = ":h";
    for (const IOpt& x : iopts) {
        lo.push_back({x.lng, x.arg ? required_argument : no_argument, nullptr, x.shrt});
        if (x.shrt < 128) so += std::string(1, (char)x.shrt) + (x.arg ? ":" : "");
    }
    lo.push_back({"help", no_argument, nullptr, 'h'});
    lo.push_back({nullptr, 0, nullptr, 0});
    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, so.c_str(), lo.data(), nullptr)) != -1) {
        switch (c) {
        case 'h': return IMPORT_HELP;
        case 'n': o.name = optarg; break;
        case 'm': o.map = optarg; break;
        case O_PERIODS: o.periods = optarg; break;
        case O_SHEET: o.sheet = optarg; break;
        case O_RATES: o.rates = optarg; break;
        case O_COMMA: o.comma = true; break;
        case O_REPLACE: o.replace = true; break;
        case O_KIND: {
            std::string k = optarg;
            if (k.size() != 1 || !std::strchr("AMQamq", k[0])) return wrongopt("--kind takes A, M or Q");
            o.kind = kindof(k[0]);
            break;
        }
        case O_SCALE: {
            char* end;
            errno = 0;
            long long n = std::strtoll(optarg, &end, 10);
            if (*end || end == optarg || n < 1 || errno) return wrongopt("--scale takes a whole number above 0");
            o.scale = n;
            break;
        }
        default: {
            // A letter of a cluster (-xy) is named alone; a long option as given.
            std::string opt = optopt > 0 && optopt < 128 ? std::string("-") + (char)optopt : argv[optind - 1];
            if (c == ':') return wrongopt("option '" + opt + "' needs an argument");
            return wrongopt("unknown option '" + opt + "'");
        }
        }
    }
    for (int i = optind; i < argc; ++i) o.sources.push_back(argv[i]);
    if (o.sources.empty()) return wrongopt("no SOURCE given");
    if (o.name.empty()) return wrongopt("no -n NAME given");
    return 0;
}

// ------------------------------------------------------------ what a source gives

// One figure of one period of one line, as the data file will hold it.
struct Fig {
    bool set = false;
    std::string text;
    std::string bad;  // why it cannot be written; refused only when its period is taken
};

// A period column of a source.
struct Col {
    std::string head;
    long date = -1;  // yyyymmdd from the heading (month and day 0 when absent), or -1
    bool period = true;
};

// What one source gives: per line, one figure per column.
struct Got {
    std::string source;                 // as named in messages
    std::vector<Col> cols;              // its period columns
    bool ordered = false;               // the columns are already in the data file's order
    bool raw = false;                   // texts as typed, written unchanged (else as a field pads them)
    std::vector<std::vector<Fig>> fig;  // [line][column]
    std::string where[27];              // where each line came from, for messages
    bool has[27] = {};
    std::string rate[2];
    bool hasrate[2] = {};
    char kind = 0;
    // Labels of the accounts it holds (statement tables), for the check across sources.
    std::vector<std::pair<std::string, std::string>> accounts;  // label, where
    void size(size_t ncols) { fig.assign(27, std::vector<Fig>(ncols)); }
};

// A refusal: its exit code and lines; the first code found wins.
struct Refusal {
    int code = 0;
    std::vector<std::string> lines;
    void add(int c, const std::string& line) {
        if (!code) code = c;
        lines.push_back(line);
    }
};

std::string inq(const std::string& s) { return "\"" + s + "\""; }

// yyyymmdd of the first date or year in a heading, or -1.
long headdate(const std::string& h) {
    for (size_t i = 0; i + 4 <= h.size(); ++i) {
        if (i > 0 && std::isdigit((unsigned char)h[i - 1])) continue;
        if (!std::isdigit((unsigned char)h[i]) || !std::isdigit((unsigned char)h[i + 1]) ||
            !std::isdigit((unsigned char)h[i + 2]) || !std::isdigit((unsigned char)h[i + 3]))
            continue;
        if (i + 4 < h.size() && std::isdigit((unsigned char)h[i + 4])) continue;
        long y = std::atol(h.substr(i, 4).c_str());
        if (y < 1900 || y > 2199) continue;
        long m = 0, d = 0;
        size_t j = i + 4;
        if (j + 2 < h.size() + 0 && (h[j] == '-' || h[j] == '/' || h[j] == '.') &&
            std::isdigit((unsigned char)h[j + 1])) {
            m = std::atol(h.c_str() + j + 1);
            size_t k = h.find_first_not_of("0123456789", j + 1);
            if (k != std::string::npos && k + 1 < h.size() && h[k] == h[j] && std::isdigit((unsigned char)h[k + 1]))
                d = std::atol(h.c_str() + k + 1);
            if (m > 12) m = 0;
            if (d > 31) d = 0;
        }
        return y * 10000 + m * 100 + d;
    }
    return -1;
}

std::string trimall(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// ------------------------------------------------------------ CSV

// libcsv calls these from C: nothing may unwind through it, so a shortage
// is only noted, the rest of the text skipped, and thrown once it returns.
struct CsvBuild {
    Table* t;
    std::vector<TCell> row;
    bool shortage = false;
};

void csvfield(void* s, size_t len, void* data) {
    auto* b = static_cast<CsvBuild*>(data);
    if (b->shortage) return;
    try {
        TCell c;
        c.text.assign(static_cast<const char*>(s), len);
        b->row.push_back(std::move(c));
    } catch (const std::bad_alloc&) {
        b->shortage = true;
    }
}

void csvrow(int, void* data) {
    auto* b = static_cast<CsvBuild*>(data);
    if (b->shortage) return;
    try {
        b->t->rows.push_back(std::move(b->row));
    } catch (const std::bad_alloc&) {
        b->shortage = true;
    }
    b->row.clear();
}

}  // namespace

bool csvtable(const std::string& bytes, Table& t, std::string& why) {
    t.rows.clear();
    csv_parser p;
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) throw std::bad_alloc();
    CsvBuild b{&t, {}};
    size_t from = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a spreadsheet's byte-order mark
    bool ok = csv_parse(&p, bytes.data() + from, bytes.size() - from, csvfield, csvrow, &b) == bytes.size() - from;
    ok = ok && csv_fini(&p, csvfield, csvrow, &b) == 0;
    int err = csv_error(&p);
    csv_free(&p);
    if (b.shortage || (!ok && err == CSV_ENOMEM)) throw std::bad_alloc();
    if (!ok)
        why = std::string("not a CSV table (") + csv_strerror(err) + ") after row " + std::to_string(t.rows.size());
    return ok;
}

namespace {

// ------------------------------------------------------------ the program's own reports

// What a data file needs of the program's JSON report, read as the text
// streams by: the library builds no document, whose destructor allocates
// and would end a run short of memory in terminate.
struct OwnJson {
    bool object = false, isfiles = false;  // the document is an object; its "files" an array
    size_t files = 0;
    bool hasperiods = false, haskind = false, hasstatements = false, hasrate[2] = {};
    long long periods = 0;
    std::string kind, rate[2];
    struct Line {
        bool object = false, haskey = false, hastext = false;
        std::string key;
        std::vector<std::string> text;
    };
    std::vector<Line> lines;
    std::string bad;  // the first value of the wrong kind
};

struct OwnJsonSax {
    OwnJson& r;
    struct Level {
        bool array;
        size_t count = 0;
        std::string key;
    };
    std::vector<Level> open;
    std::vector<std::string> path;  // the open containers' names below the document

    // The name of the next value in its container.
    std::string name() {
        Level& l = open.back();
        return l.array ? std::to_string(l.count++) : l.key;
    }
    bool infile(size_t depth) const { return path.size() >= depth && path[0] == "files" && path[1] == "0"; }
    // Within the array of the first file's statements, depth down.
    bool instatements(size_t depth) const {
        return infile(depth) && depth >= 3 && path[2] == "statements" && open[3].array;
    }
    // The statement a value at depth 4 or more belongs to.
    OwnJson::Line* line() {
        size_t i = std::strtoul(path[3].c_str(), nullptr, 10);
        return i < r.lines.size() ? &r.lines[i] : nullptr;
    }
    void wrong(const std::string& what) {
        if (r.bad.empty()) r.bad = what;
    }
    // A value: a container opening (array or object) or a scalar (text
    // for a string; number for a number).
    void value(bool container, bool array, const std::string* text, const long long* number) {
        if (open.empty()) {
            r.object = container && !array;
            return;
        }
        std::string nm = name();
        size_t d = path.size();
        if (d == 0 && nm == "files") r.isfiles = array;
        if (d == 1 && path[0] == "files") ++r.files;
        if (d == 2 && infile(2)) {
            if (nm == "periods") {
                r.hasperiods = number != nullptr;
                if (number) r.periods = *number;
                else wrong("periods");
            } else if (nm == "period_kind") {
                r.haskind = text != nullptr;
                if (text) r.kind = *text;
                else wrong("period_kind");
            } else if (nm == "statements") {
                r.hasstatements = array;
            }
        }
        if (d == 3 && instatements(3)) {
            r.lines.emplace_back();
            r.lines.back().object = container && !array;
        }
        if (d == 4 && instatements(4))
            if (OwnJson::Line* l = line()) {
                if (nm == "key") {
                    l->haskey = text != nullptr;
                    if (text) l->key = *text;
                    else wrong("a key");
                } else if (nm == "text") {
                    l->hastext = array;
                }
            }
        if (d == 5 && instatements(5) && path[4] == "text")
            if (OwnJson::Line* l = line()) {
                if (text) l->text.push_back(*text);
                else wrong("a text");
            }
        if (d == 4 && infile(4) && path[2] == "rates" && nm == "text")
            for (int k = 0; k < 2; ++k)
                if (path[3] == (k ? "long" : "short")) {
                    r.hasrate[k] = text != nullptr;
                    if (text) r.rate[k] = *text;
                    else wrong("a rate");
                }
        if (container) path.push_back(nm);
    }
    bool opened(bool array) {
        value(true, array, nullptr, nullptr);
        open.push_back({array});
        return true;
    }
    bool closed() {
        open.pop_back();
        if (!open.empty()) path.pop_back();
        return true;
    }
    bool null() { return value(false, false, nullptr, nullptr), true; }
    bool boolean(bool) { return value(false, false, nullptr, nullptr), true; }
    bool number_integer(json::number_integer_t v) {
        long long n = v;
        return value(false, false, nullptr, &n), true;
    }
    bool number_unsigned(json::number_unsigned_t v) {
        long long n = v > (json::number_unsigned_t)LLONG_MAX ? LLONG_MAX : (long long)v;
        return value(false, false, nullptr, &n), true;
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        long long n = v >= -1e18 && v <= 1e18 ? (long long)v : LLONG_MAX;
        return value(false, false, nullptr, &n), true;
    }
    bool string(json::string_t& s) { return value(false, false, &s, nullptr), true; }
    bool binary(json::binary_t&) { return value(false, false, nullptr, nullptr), true; }
    bool start_object(size_t) { return opened(false); }
    bool start_array(size_t) { return opened(true); }
    bool end_object() { return closed(); }
    bool end_array() { return closed(); }
    bool key(json::string_t& k) {
        open.back().key = k;
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

bool fromjson(const std::string& bytes, Got& g, Refusal& no, std::string& why) {
    OwnJson r;
    OwnJsonSax sax{r, {}, {}};
    if (!json::sax_parse(bytes, &sax) || !r.object || !r.isfiles) {
        why = g.source + ": not a report of this program (no \"files\")";
        return false;
    }
    if (r.files != 1) {
        why = g.source + ": holds " + std::to_string(r.files) + " files' reports; import takes one at a time";
        return false;
    }
    auto notreport = [&](const std::string& what) {
        why = g.source + ": not a report of this program (" + what + ")";
        return false;
    };
    if (!r.bad.empty()) return notreport(r.bad + " of the wrong kind");
    if (!r.hasperiods || r.periods < 1 || r.periods > 3) return notreport("periods");
    if (!r.haskind) return notreport("no period_kind");
    if (!r.hasstatements) return notreport("no statements");
    int periods = (int)r.periods;
    for (int t = 0; t < periods; ++t) g.cols.push_back({std::to_string(t + 1), -1, true});
    g.ordered = g.raw = true;
    g.size(g.cols.size());
    g.kind = kindof(r.kind.c_str()[0]);
    for (const OwnJson::Line& l : r.lines) {
        if (!l.object || !l.haskey) return notreport("a statement without a key");
        int k = linekey(l.key);
        if (k < 0) return notreport(l.key);
        if (!l.hastext || l.text.size() < (size_t)periods) return notreport(l.key + ": text");
        for (int t = 0; t < periods; ++t) {
            // The report shows each byte as its screen glyph; the file holds the byte.
            const std::string& shown = l.text[(size_t)t];
            std::string s;
            bool bad = !screenbytes(shown, s) || s.size() > 9 || s.find('|') != std::string::npos;
            for (char c : s) bad = bad || (unsigned char)c < 32;
            if (bad) {
                no.add(EXIT_FIGURE, g.source + ": " + l.key + ", period " + std::to_string(t + 1) + ": " + inq(shown) +
                                        " does not fit a field of 9 plain characters");
                continue;
            }
            g.fig[k][t] = {true, s};
        }
        g.has[k] = true;
        g.where[k] = "line " + l.key;
    }
    const char* name[2] = {"short", "long"};
    for (int k = 0; k < 2; ++k) {
        if (!r.hasrate[k]) return notreport(std::string("no ") + name[k] + "-term rate");
        const std::string& shown = r.rate[k];
        if (!screenbytes(shown, g.rate[k]) || g.rate[k].size() > 9 || g.rate[k].find('|') != std::string::npos) {
            no.add(EXIT_FIGURE, g.source + ": the " + name[k] + "-term rate " + inq(shown) +
                                    " does not fit a field of 9 plain characters");
            continue;
        }
        g.hasrate[k] = true;
    }
    return true;
}

const char* const RATELABEL[2] = {"Short-Term Interest Rate", "Long-Term Interest Rate"};

// A figure of the program's own reports: kept to the single-precision value
// the report gave, in the shortest text that reads back as it.
bool ownfig(const std::string& src, const std::string& at, const std::string& text, Fig& out, Refusal& no) {
    Fixed v;
    std::string t = trimall(text);
    if (t == "inf" || t == "-inf") {
        out = {true, t[0] == '-' ? "-1e39" : "1e39"};
        return true;
    }
    FigRead r = readfig(t, false, true, v);
    std::string s;
    if (r == FIG_OK && floatfig(fixedld(v), s)) {
        out = {true, s};
        return true;
    }
    if (r == FIG_BAD) no.add(EXIT_FIGURE, src + ": " + at + ": " + inq(text) + " is not a figure");
    else no.add(EXIT_FIGURE, src + ": " + at + ": " + inq(text) + " does not fit in 8 characters");
    return false;
}

// The program's CSV report: the statement rows by their key (or, in a
// report without one, their label), the period columns 1 to 3.
bool fromowncsv(const Table& t, const ImportOpts& o, Got& g, Refusal& no, std::vector<std::string>& notes,
                std::string& why) {
    const std::vector<TCell>& head = t.rows[0];
    int cfile = -1, csec = -1, ckey = -1, clabel = -1, cper[3] = {-1, -1, -1};
    for (size_t j = 0; j < head.size(); ++j) {
        const std::string& h = head[j].text;
        if (h == "file") cfile = (int)j;
        if (h == "section") csec = (int)j;
        if (h == "key") ckey = (int)j;
        if (h == "label") clabel = (int)j;
        // period1..period3, or 1..3 in reports before the key column
        std::string n = h.compare(0, 6, "period") == 0 ? h.substr(6) : h;
        if (n.size() == 1 && n[0] >= '1' && n[0] <= '3') cper[n[0] - '1'] = (int)j;
    }
    if (cper[0] < 0) {
        why = g.source + ": no period column 1";
        return false;
    }
    std::string file;
    int periods = 0;
    struct Row {
        int k;
        size_t r;
    };
    std::vector<Row> rows;
    auto cellat = [&](const std::vector<TCell>& row, int j) -> std::string {
        return j >= 0 && (size_t)j < row.size() ? row[(size_t)j].text : "";
    };
    for (size_t r = 1; r < t.rows.size(); ++r) {
        const std::vector<TCell>& row = t.rows[r];
        std::string sec = cellat(row, csec);
        bool stmt = false;
        for (int s = 0; s < 3; ++s) stmt = stmt || sec == screenname[s];
        if (!stmt) continue;
        std::string f = cellat(row, cfile);
        if (file.empty()) file = f;
        else if (f != file) {
            why =
                g.source + ": holds more than one file's report (" + file + ", " + f + "); import takes one at a time";
            return false;
        }
        std::string label = trimall(cellat(row, clabel)), key = cellat(row, ckey);
        for (int k = 0; k < 2; ++k)
            if (label == RATELABEL[k] || key == (k ? "lint" : "sint")) {
                Fig fg;
                if (ownfig(g.source, "row " + std::to_string(r + 1) + " " + inq(label), cellat(row, cper[0]), fg, no)) {
                    g.rate[k] = fg.text;
                    g.hasrate[k] = true;
                }
            }
        int k = ckey >= 0 ? linekey(key) : -1;
        if (ckey < 0)
            for (int i = 0; i < 27 && k < 0; ++i)
                if (trimall(stmtline[i].label) == label && sec == screenname[stmtline[i].screen]) k = i;
        if (k < 0) continue;
        for (int p = 0; p < 3; ++p)
            if (cper[p] >= 0 && !cellat(row, cper[p]).empty()) periods = std::max(periods, p + 1);
        rows.push_back({k, r});
    }
    if (rows.empty()) {
        why = g.source + ": no statement line";
        return false;
    }
    if (!o.kind) notes.push_back(g.source + ": a CSV report does not say the kind of period; A written (--kind)");
    for (int p = 0; p < periods; ++p) g.cols.push_back({head[(size_t)cper[p]].text, -1, true});
    g.ordered = true;
    g.size(g.cols.size());
    for (const Row& rw : rows) {
        const std::vector<TCell>& row = t.rows[rw.r];
        std::string at = "row " + std::to_string(rw.r + 1) + " " + inq(stmtline[rw.k].name);
        for (int p = 0; p < periods; ++p)
            ownfig(g.source, at, cellat(row, cper[p]), g.fig[(size_t)rw.k][(size_t)p], no);
        g.has[rw.k] = true;
        g.where[rw.k] = "row " + std::to_string(rw.r + 1);
    }
    return true;
}

// ------------------------------------------------------------ statement tables

// A name of --periods names a column: its heading, or a year the heading
// starts with ("2025" names "2025-12-31").
bool names(const std::string& want, const std::string& h) {
    if (lower(h) == lower(want)) return true;
    return !want.empty() && h.compare(0, want.size(), want) == 0 && h.size() > want.size() &&
           !std::isdigit((unsigned char)h[want.size()]) && std::isdigit((unsigned char)want.back());
}

// The names of a --periods list.
std::vector<std::string> periodnames(const std::string& list) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        out.push_back(trimall(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        from = comma == std::string::npos ? list.size() + 1 : comma + 1;
    }
    return out;
}

// A statement table read through a map: the header row names the period
// columns, rows without figures are section headings, every other row is
// an account the map places on a line or ignores.
bool fromtable(const Table& t, const Map* m, const ImportOpts& o, Got& g, Refusal& no, std::string& why) {
    size_t hr = 0;
    auto anyafter = [](const std::vector<TCell>& row) {
        for (size_t j = 1; j < row.size(); ++j)
            if (!trimall(row[j].text).empty()) return true;
        return false;
    };
    while (hr < t.rows.size() && !anyafter(t.rows[hr])) ++hr;
    if (hr == t.rows.size()) {
        why = g.source + ": no header row naming period columns";
        return false;
    }
    if (!m) {
        why = g.source + ": a statement table needs a map (-m hledger, -m korvanta or -m FILE)";
        return false;
    }
    const std::vector<TCell>& head = t.rows[hr];
    size_t width = 0;
    for (const auto& row : t.rows) width = std::max(width, row.size());
    // The label column is the one headed label or account, else the first;
    // a section column, where there is one, names each row's section.
    size_t clabel = 0;
    int csection = -1;
    for (size_t j = 0; j < head.size(); ++j) {
        std::string h = lower(trimall(head[j].text));
        if (h == "label" || h == "account") clabel = j;
        if (h == "section") csection = (int)j;
    }
    std::vector<size_t> colof;  // source column of each Col
    bool anydate = false;
    for (size_t j = 0; j < width; ++j) {
        std::string h = j < head.size() ? trimall(head[j].text) : "";
        std::string lh = lower(h);
        if (j == clabel || (int)j == csection || lh == "file" || lh == "key" || lh == "unit") continue;
        if (h.empty()) {
            // An unnamed column is no period; it may only be empty.
            for (size_t r = hr + 1; r < t.rows.size(); ++r)
                if (j < t.rows[r].size() && !trimall(t.rows[r][j].text).empty()) {
                    if (o.periods.empty())
                        no.add(EXIT_COLUMN, g.source + ": column " + colname(j) +
                                                " holds figures under no heading; pick the periods with --periods");
                    break;
                }
            continue;
        }
        Col c{h, headdate(h), true};
        anydate = anydate || c.date >= 0;
        g.cols.push_back(c);
        colof.push_back(j);
    }
    if (anydate)
        for (Col& c : g.cols) c.period = c.date >= 0;
    if (o.periods.empty())
        for (size_t i = 0; i < g.cols.size(); ++i)
            if (!g.cols[i].period)
                no.add(EXIT_COLUMN, g.source + ": column " + colname(colof[i]) + " " + inq(g.cols[i].head) +
                                        " is not a period; pick the periods with --periods");
    // Only the columns to be taken are read: those --periods names, else the periods.
    std::vector<bool> wanted(g.cols.size());
    std::vector<std::string> picked = periodnames(o.periods);
    for (size_t i = 0; i < g.cols.size(); ++i) {
        wanted[i] = o.periods.empty() && g.cols[i].period;
        for (const std::string& n : picked) wanted[i] = wanted[i] || (!o.periods.empty() && names(n, g.cols[i].head));
    }
    auto filled = [&](const std::vector<TCell>& row) {
        for (size_t j : colof)
            if (j < row.size() && !trimall(row[j].text).empty()) return true;
        return false;
    };
    g.size(g.cols.size());
    std::vector<Fixed> sum(27 * g.cols.size(), 0);
    std::string section;
    std::vector<const Pattern*> hits;
    for (size_t r = hr + 1; r < t.rows.size(); ++r) {
        const std::vector<TCell>& row = t.rows[r];
        std::string label = clabel < row.size() ? trimall(row[clabel].text) : "";
        if (csection >= 0) section = (size_t)csection < row.size() ? lower(trimall(row[(size_t)csection].text)) : "";
        if (!filled(row)) {
            if (!label.empty() && csection < 0) section = lower(label);
            continue;
        }
        std::string at = g.source + ": row " + std::to_string(r + 1) + " " + inq(label);
        matching(*m, section, label, hits);
        if (hits.empty()) {
            no.add(EXIT_UNMAPPED, at + ": no pattern of the map matches");
            continue;
        }
        if (hits.size() > 1) {
            std::string list;
            for (const Pattern* p : hits)
                list += (list.empty() ? "" : ", ") + std::string(p->line < 0 ? "ignore" : stmtline[p->line].name) +
                        " " + inq(p->text);
            no.add(EXIT_UNMAPPED, at + ": matched twice: " + list);
            continue;
        }
        const Pattern& p = *hits[0];
        if (p.line < 0) continue;
        g.accounts.push_back({lower(label), "row " + std::to_string(r + 1)});
        for (size_t i = 0; i < g.cols.size(); ++i) {
            if (!wanted[i]) continue;
            size_t j = colof[i];
            std::string text = j < row.size() ? row[j].text : "";
            if (j < row.size() && row[j].formula && trimall(text).empty()) {
                no.add(EXIT_FIGURE, at + ", column " + colname(j) + ": a formula without a stored result");
                continue;
            }
            Fixed v;
            FigRead fr = readfig(text, o.comma, j < row.size() && row[j].number, v);
            if (fr != FIG_OK) {
                no.add(EXIT_FIGURE, at + ", column " + colname(j) + " " + inq(g.cols[i].head) + ": " + inq(text) +
                                        (fr == FIG_WIDE ? " is too large" : " is not a figure"));
                continue;
            }
            sum[(size_t)p.line * g.cols.size() + i] += p.sign * v;
        }
        if (!g.has[p.line]) g.where[p.line] = "row " + std::to_string(r + 1);
        g.has[p.line] = true;
    }
    for (int k = 0; k < 27; ++k) {
        if (!g.has[k]) continue;
        for (size_t i = 0; i < g.cols.size(); ++i) {
            Fixed v = sum[(size_t)k * g.cols.size() + i];
            std::string s;
            if (!wanted[i]) continue;
            if (wholefig(v, o.scale, s)) {
                g.fig[(size_t)k][i] = {true, s};
            } else {
                std::string wide = g.source + ": " + stmtline[k].name + ", column " + inq(g.cols[i].head) + ": " +
                                   fixedtext(v, o.scale) + " does not fit in 8 characters";
                g.fig[(size_t)k][i].bad = wide + (o.scale == 1 ? " (try --scale 1000)" : "");
            }
        }
    }
    return true;
}

// ------------------------------------------------------------ the program's own workbook

// A workbook the program wrote: its Statements sheet's input cells read by
// their labels. A cell that now holds a formula is read by its cached value.
bool fromworkbook(const Table& t, Got& g, Refusal& no, std::vector<std::string>& notes, std::string& why) {
    auto cellat = [&](size_t r, size_t j) -> const TCell* {
        return r < t.rows.size() && j < t.rows[r].size() ? &t.rows[r][j] : nullptr;
    };
    size_t headrow = t.rows.size();
    std::vector<size_t> pcol;
    for (size_t r = 0; r < t.rows.size() && headrow == t.rows.size(); ++r)
        for (size_t j = 1; j < t.rows[r].size(); ++j)
            if (trimall(t.rows[r][j].text) == periodname[0]) {
                headrow = r;
                for (int p = 0; p < 3; ++p) {
                    const TCell* c = cellat(r, j + (size_t)p);
                    if (c && trimall(c->text) == periodname[p]) pcol.push_back(j + (size_t)p);
                }
                break;
            }
    if (pcol.empty()) {
        why = g.source + ": the sheet has no \"" + std::string(periodname[0]) + "\" column";
        return false;
    }
    for (size_t p = 0; p < pcol.size(); ++p) g.cols.push_back({periodname[p], -1, true});
    g.ordered = true;
    g.size(g.cols.size());
    auto readcell = [&](size_t r, size_t j, const std::string& what, Fig& out) {
        const TCell* c = cellat(r, j);
        std::string at = colname(j) + std::to_string(r + 1);
        if (c && c->formula && trimall(c->text).empty()) {
            no.add(EXIT_FIGURE,
                   g.source + ": cell " + at + " " + what +
                       " holds a formula without a stored result; save the workbook from a spreadsheet that "
                       "computes it");
            return false;
        }
        if (c && c->formula)
            notes.push_back(g.source + ": cell " + at + " " + what + " holds a formula; its cached value " +
                            inq(c->text) + " is read");
        return ownfig(g.source, "cell " + at + " " + what, c ? c->text : "", out, no);
    };
    int screen = -1;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const TCell* a = cellat(r, 0);
        if (!a) continue;
        std::string label = trimall(a->text);
        if (label == "Kind of period") {
            const TCell* b = cellat(r, 1);
            if (b && !trimall(b->text).empty()) g.kind = kindof(trimall(b->text)[0]);
            continue;
        }
        for (int k = 0; k < 2; ++k)
            if (label.compare(0, std::strlen(RATELABEL[k]), RATELABEL[k]) == 0) {
                Fig f;
                if (readcell(r, 1, inq(label), f)) {
                    g.rate[k] = f.text;
                    g.hasrate[k] = true;
                }
            }
        if (r <= headrow) continue;
        for (int s = 0; s < 3; ++s)
            if (label == screenname[s]) screen = s;
        for (int k = 0; k < 27; ++k) {
            if (trimall(stmtline[k].label) != label || stmtline[k].screen != screen) continue;
            for (size_t p = 0; p < pcol.size(); ++p) readcell(r, pcol[p], stmtline[k].name, g.fig[(size_t)k][p]);
            g.has[k] = true;
            g.where[k] = "row " + std::to_string(r + 1);
        }
    }
    for (int k = 0; k < 27; ++k)
        if (!g.has[k]) no.add(EXIT_FIGURE, g.source + ": no row \"" + trimall(stmtline[k].label) + "\"");
    return true;
}

// ------------------------------------------------------------ reading a source

bool slurpsource(const std::string& name, std::string& bytes, std::string& why) {
    bytes.clear();
    FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        why = name + ": " + std::strerror(errno);
        return false;
    }
    struct stat sb;
    if (f != stdin && fstat(fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        std::fclose(f);
        why = name + ": " + std::strerror(EISDIR);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    bool bad = std::ferror(f);
    if (bad) why = name + ": " + std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return !bad;
}

bool readsource(const std::string& name, const ImportOpts& o, const Map* m, Got& g, Refusal& no,
                std::vector<std::string>& notes, std::string& why) {
    g.source = name == "-" ? "standard input" : name;
    std::string bytes;
    if (!slurpsource(name, bytes, why)) return false;
    if (isxlsx(bytes)) {
        std::vector<std::string> sheets;
        if (!xlsxsheets(bytes, sheets, why)) {
            why = g.source + ": " + why;
            return false;
        }
        if (sheets.empty()) {
            why = g.source + ": the workbook has no sheet";
            return false;
        }
        std::string sheet = o.sheet.empty() ? sheets[0] : o.sheet;
        if (std::find(sheets.begin(), sheets.end(), sheet) == sheets.end()) {
            why = g.source + ": no sheet " + inq(sheet);
            return false;
        }
        Table t;
        if (!xlsxtable(bytes, sheet, t, why)) {
            why = g.source + ": " + why;
            return false;
        }
        g.source += " [" + sheet + "]";
        bool own = !t.rows.empty() && !t.rows[0].empty() && t.rows[0][0].text == "File" &&
                   sheet.compare(0, 10, "Statements") == 0;
        if (own && !m) return fromworkbook(t, g, no, notes, why);
        return fromtable(t, m, o, g, no, why);
    }
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && bytes[first] == '{') return fromjson(bytes, g, no, why);
    Table t;
    if (!csvtable(bytes, t, why)) {
        why = g.source + ": " + why;
        return false;
    }
    if (t.rows.empty()) {
        why = g.source + ": empty";
        return false;
    }
    bool own = false, hasfile = false, hassec = false;
    for (const TCell& c : t.rows[0]) {
        hasfile = hasfile || c.text == "file";
        hassec = hassec || c.text == "section";
        own = own || c.text == "label";
    }
    if (own && hasfile && hassec && !m) return fromowncsv(t, o, g, no, notes, why);
    return fromtable(t, m, o, g, no, why);
}

// ------------------------------------------------------------ periods

// The period columns of a source beyond the data file's three, newest
// first: they go to the company's history.
std::vector<size_t>& olderof(const Got& g) {
    static std::unordered_map<const Got*, std::vector<size_t>> older;
    return older[&g];
}

// The older columns of every source as the history's periods, oldest first,
// each labelled as the data file's periods are; false (a reason in no) for
// a figure that cannot be written.
bool olderperiods(const std::vector<Got>& got, std::vector<HistPeriod>& out, Refusal& no) {
    out.clear();
    for (size_t c = 0; c < olderof(got[0]).size(); ++c) {
        HistPeriod p;
        for (auto& t : p.t) std::strcpy(t, "0");
        for (size_t i = 0; i < got.size(); ++i) {
            const std::vector<size_t>& cols = olderof(got[i]);
            if (c >= cols.size()) continue;
            const std::string& h = got[i].cols[cols[c]].head;
            if (i == 0 || olderof(got[i - 1]).size() <= c || got[i - 1].cols[olderof(got[i - 1])[c]].head != h)
                p.label += (i ? " / " : "") + h;
            for (int k = 0; k < 27; ++k) {
                const Fig& f = got[i].fig[(size_t)k][cols[c]];
                if (!got[i].has[k]) continue;
                if (!f.bad.empty()) no.add(EXIT_FIGURE, f.bad);
                else std::snprintf(p.t[k], sizeof p.t[k], "%s", f.set ? f.text.c_str() : "0");
            }
        }
        out.insert(out.begin(), p);
    }
    for (const Got& g : got) olderof(g).clear();
    return !no.code;
}

// The columns of a source that become periods 1 to 3: those --periods
// names, else the newest first (by the heading's date, else the rightmost),
// the program's own reports in their own order.
bool pickperiods(const Got& g, const ImportOpts& o, std::vector<size_t>& pick, Refusal& no) {
    pick.clear();
    olderof(g).clear();
    if (!o.periods.empty()) {
        for (const std::string& want : periodnames(o.periods)) {
            std::vector<size_t> found;
            for (size_t i = 0; i < g.cols.size(); ++i)
                if (names(want, g.cols[i].head)) found.push_back(i);
            if (found.size() != 1) {
                no.add(EXIT_COLUMN, g.source + ": --periods: " +
                                        (found.empty() ? "no column " : "more than one column ") + inq(want));
                return false;
            }
            pick.push_back(found[0]);
        }
        if (pick.size() > 3) {
            no.add(EXIT_COLUMN, g.source + ": --periods: at most three periods");
            return false;
        }
        return true;
    }
    for (size_t i = 0; i < g.cols.size(); ++i)
        if (g.cols[i].period) pick.push_back(i);
    if (!g.ordered)
        std::stable_sort(pick.begin(), pick.end(), [&](size_t a, size_t b) {
            long da = g.cols[a].date, db = g.cols[b].date;
            return da != db ? da > db : a > b;
        });
    if (pick.size() > 3) olderof(g).assign(pick.begin() + 3, pick.end()), pick.resize(3);
    if (pick.empty()) no.add(EXIT_COLUMN, g.source + ": no period column");
    return !pick.empty();
}

std::string stemof(const std::string& name) {
    std::string n = name;
    size_t lead = n.find_first_not_of(' ');
    n.erase(0, lead == std::string::npos ? n.size() : lead);
    return n;
}

}  // namespace

void importhelp(FILE* f) {
    std::fprintf(f, "\nOptions of import:\n");
    for (const IOpt& o : iopts) {
        std::string left = (o.shrt < 128 ? std::string("-") + (char)o.shrt + ", --" : std::string("    --")) + o.lng +
                           (o.arg ? std::string(" ") + o.arg : "");
        std::fprintf(f, "  %-24s %s\n", left.c_str(), o.help);
    }
    std::fprintf(f,
                 "\nA SOURCE is a report of this program (json or csv), its workbook (xlsx) as\n"
                 "edited in a spreadsheet, or a statement table (csv or xlsx) with a map; - is\n"
                 "standard input. import writes nothing when a row is not mapped exactly once,\n"
                 "a figure is not read exactly or is wider than 8 characters, two sources hold\n"
                 "one account or line, or a column is neither a period nor the label.\n"
                 "Exit codes of import: 1 written, but a period does not balance; 6 a row\n"
                 "not mapped exactly once; 7 a figure not read exactly or too wide; 8 the\n"
                 "data file exists (no --replace); 9 two sources hold one account or line;\n"
                 "10 a column neither a period nor the label.\n");
}

int cmdimport(int argc, char** argv) {
    ImportOpts o;
    if (int e = parseopts(argc, argv, o)) return e;
    std::string stem = stemof(o.name);
    if (stem.empty() || stem.size() > 4 || !fileok(stem.c_str()))
        return wrongopt("-n takes a name of one to four plain characters");
    app_reset();
    stem.resize(4, ' ');
    std::snprintf(fnamee, sizeof fnamee, "%s", stem.c_str());
    filenam();
    const std::string file = vfile;
    struct stat sb;
    if (!o.replace && lstat(file.c_str(), &sb) == 0) {
        std::fprintf(stderr, "korvanta: %s: exists; --replace replaces it\n", file.c_str());
        return EXIT_EXISTS;
    }

    std::string why;
    Map map;
    if (!o.map.empty() && !readmap(o.map, map, why)) {
        std::fprintf(stderr, "korvanta: %s\n", systext(why).c_str());
        return EXIT_FILE;
    }
    if (o.periods.empty())
        for (const std::string& p : map.periods) o.periods += (o.periods.empty() ? "" : ",") + p;
    // The rates of --rates, read as the figures are.
    std::string optrate[2];
    if (!o.rates.empty()) {
        size_t comma = o.rates.find(',');
        if (comma == std::string::npos) return wrongopt("--rates takes SHORT,LONG");
        std::string part[2] = {o.rates.substr(0, comma), o.rates.substr(comma + 1)};
        for (int k = 0; k < 2; ++k) {
            Fixed v;
            if (readfig(part[k], false, false, v) != FIG_OK || !floatfig(fixedld(v), optrate[k]))
                return wrongopt("--rates: " + inq(part[k]) + " is not a rate");
        }
    }

    Refusal no;
    std::vector<std::string> warnings;
    std::vector<Got> got(o.sources.size());
    for (size_t i = 0; i < o.sources.size(); ++i) {
        if (!readsource(o.sources[i], o, o.map.empty() ? nullptr : &map, got[i], no, warnings, why)) {
            std::fprintf(stderr, "korvanta: %s\n", systext(why).c_str());
            return EXIT_FILE;
        }
    }

    // Periods per source, and every line and account from one source only.
    std::vector<std::vector<size_t>> pick(got.size());
    int nper = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (!pickperiods(got[i], o, pick[i], no)) continue;
        if (i > 0 && (int)pick[i].size() != nper)
            no.add(EXIT_COLUMN, got[i].source + ": " + std::to_string(pick[i].size()) + " periods, " + got[0].source +
                                    ": " + std::to_string(nper));
        if (i == 0) nper = (int)pick[i].size();
    }
    std::unordered_map<std::string, std::pair<size_t, const std::string*>> seen;  // account: source, where
    for (size_t i = 0; i < got.size(); ++i) {
        for (const auto& a : got[i].accounts) {
            auto [it, fresh] = seen.try_emplace(a.first, i, &a.second);
            if (!fresh && it->second.first != i)
                no.add(EXIT_TWICE, "account " + inq(a.first) + " is in " + got[it->second.first].source + " " +
                                       *it->second.second + " and in " + got[i].source + " " + a.second);
        }
        for (size_t j = 0; j < i; ++j)
            for (int k = 0; k < 27; ++k)
                if (got[i].has[k] && got[j].has[k])
                    no.add(EXIT_TWICE, std::string("line ") + stmtline[k].name + " is in " + got[j].source + " " +
                                           got[j].where[k] + " and in " + got[i].source + " " + got[i].where[k]);
    }
    for (size_t i = 0; i < got.size() && !no.code; ++i)
        for (int k = 0; k < 27; ++k)
            for (size_t c : pick[i])
                if (got[i].has[k] && !got[i].fig[(size_t)k][c].bad.empty())
                    no.add(EXIT_FIGURE, got[i].fig[(size_t)k][c].bad);
    if (no.code) {
        for (const std::string& l : no.lines) std::fprintf(stderr, "korvanta: %s\n", systext(l).c_str());
        return no.code;
    }

    // Into the program's data, then through its one writer.
    std::vector<std::string> heads((size_t)nper);
    std::string unmapped;
    for (int k = 0; k < 27; ++k) {
        bool any = false;
        for (size_t i = 0; i < got.size(); ++i) {
            if (!got[i].has[k]) continue;
            any = true;
            for (int t = 0; t < nper; ++t) {
                const Fig& f = got[i].fig[(size_t)k][pick[i][(size_t)t]];
                std::string text = f.set ? f.text : "0";
                if (text.size() < 8 && !got[i].raw) text.resize(8, ' ');
                std::snprintf(fileorder[k]->t[t], sizeof fileorder[k]->t[t], "%s", text.c_str());
            }
        }
        if (!any) {
            unmapped += (unmapped.empty() ? "" : ", ") + std::string(stmtline[k].name);
            for (int t = 0; t < nper; ++t) std::strcpy(fileorder[k]->t[t], "0");
        }
    }
    for (int t = 0; t < nper; ++t)
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string& h = got[i].cols[pick[i][(size_t)t]].head;
            if (i == 0 || got[i - 1].cols[pick[i - 1][(size_t)t]].head != h) heads[(size_t)t] += (i ? " / " : "") + h;
        }
    char kind = o.kind;
    for (const Got& g : got)
        if (!kind && g.kind) kind = g.kind;
    re[0] = (char)('0' + nper);
    re[1] = 0;
    std::snprintf(report, sizeof report, "%c", kind ? kind : 'A');
    const char* ratename[2] = {"short", "long"};
    char* rate[2] = {sint, lint};
    for (int k = 0; k < 2; ++k) {
        std::string r;
        bool found = false;
        for (const Got& g : got)
            if (!found && g.hasrate[k]) r = g.rate[k], found = true;
        if (!found && !o.rates.empty()) r = optrate[k], found = true;
        if (!found) {
            warnings.push_back(std::string("no ") + ratename[k] +
                               "-term interest rate in the sources; 0 written (--rates SHORT,LONG)");
            r = "0";
        }
        std::snprintf(rate[k], 10, "%s", r.c_str());
    }
    if (!unmapped.empty()) warnings.push_back("no account maps to " + unmapped + "; written as 0");

    // The history is made first and put in place only after the data file;
    // the data file holds the newest three periods of both.
    std::vector<HistPeriod> older;
    Replacement hist;
    size_t held = 0;
    if (!olderperiods(got, older, no)) {
        for (const std::string& l : no.lines) std::fprintf(stderr, "korvanta: %s\n", systext(l).c_str());
        return no.code;
    }
    if (!histimport(file, heads, older, hist, &held, why)) {
        std::fprintf(stderr, "korvanta: %s\n", systext(why).c_str());
        return EXIT_FILE;
    }
    nper = (int)heads.size();

    // Every line it prints is made before the file is written, from the
    // figures as the file will hold them: a shortage of memory then ends
    // the run with nothing written, never after the file is in place.
    takesetup();
    alltot();
    std::string from;
    for (const Got& g : got) from += (from.empty() ? "" : ", ") + g.source;
    std::vector<std::string> said{file + ": " + std::to_string(nper) + (nper == 1 ? " period" : " periods") + " from " +
                                  from + (o.scale > 1 ? ", figures divided by " + std::to_string(o.scale) : "")};
    bool unbalanced = false;
    for (int t = 0; t < nper; ++t) {
        float as = totalas.v[t], le = totliabeq.v[t];
        const std::string& h = heads[(size_t)t];
        std::string line = file + ": " + periodname[t] + (h == periodname[t] ? "" : " (" + h + ")") + ": ";
        if (as == le) {
            line += "balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = " + numtext(as);
        } else {
            line += "not balanced, TOTAL ASSETS " + numtext(as) + ", TOTAL LIABILITIES AND EQUITY " + numtext(le) +
                    ", difference " + numtext(tofloat((long double)as - le));
            unbalanced = true;
        }
        said.push_back(line);
    }

    if (held)
        said.push_back(histpath(file) + ": " + std::to_string(held) + (held == 1 ? " period" : " periods") +
                       " before the data file's");
    for (const std::string& n : warnings) std::fprintf(stderr, "korvanta: %s\n", systext(n).c_str());
    const char* err = "";
    if (finwrite(&err) != 0) {
        histabort(hist);
        std::fprintf(stderr, "korvanta: %s: %s\n", file.c_str(), err);
        return EXIT_OUTPUT;
    }
    if (!histcommit(hist, histpath(file), why)) {
        std::fprintf(stderr, "korvanta: %s\n", systext(why).c_str());
        return EXIT_OUTPUT;
    }
    for (const std::string& l : said) std::printf("%s\n", systext(l).c_str());
    return unbalanced ? EXIT_FOUND : 0;
}
