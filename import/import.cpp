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
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/import.h"
#include "import/importbook.h"
#include "model/facts.h"
#include "model/findata.h"
#include "model/history.h"
#include "model/model.h"
#include "report/exits.h"
#include "report/shown.h"

using nlohmann::json;

namespace {

// ------------------------------------------------------------ options

struct ImportOpts {
    std::vector<std::string> sources;
    std::string name, map, periods, rates, sheet, company, currency;
    char kind = 0;
    long long scale = 1;
    char delim = 0;  // a CSV table's delimiter; 0: as its first line shows
    bool comma = false, replace = false;
};

struct IOpt {
    const char* lng;
    int shrt;
    const char* arg;
    const char* help;
};

// Long options without a letter have codes above any character.
enum { O_PERIODS = 256, O_KIND, O_RATES, O_SCALE, O_COMMA, O_DELIM, O_SHEET, O_REPLACE, O_HELP, O_COMPANY, O_CURRENCY };

const IOpt iopts[] = {
    {"name", 'n', "NAME", "the data file to write: acme writes ACME61"},
    {"map", 'm', "MAP", "a table's map: a TOML file, hledger or korvanta; a book's narrows its own"},
    {"periods", O_PERIODS, "LIST", "the columns to take, in the data file's order"},
    {"kind", O_KIND, "A|M|Q", "the kind of period (else the source's, else A)"},
    {"rates", O_RATES, "SHORT,LONG", "interest rates in percent, where the source has none"},
    {"scale", O_SCALE, "N", "divide a table's figures by N (1000: in thousands)"},
    {"company", O_COMPANY, "TEXT", "whose figures they are, for the reports' titles"},
    {"currency", O_CURRENCY, "CODE", "their currency, three letters (EUR)"},
    {"decimal-comma", O_COMMA, nullptr, "figures are written 1.234.567,89"},
    {"delimiter", O_DELIM, "C", "a CSV table's , ; or tab (else as its first line)"},
    {"sheet", O_SHEET, "SHEET", "a workbook's sheet to read (default: the first)"},
    {"replace", O_REPLACE, nullptr, "replace an existing data file, whole or not at all"},
};

std::string trimall(const std::string& s);

// A line of import's own on standard error, in the printable form of every
// command's: a path, label or sheet name holds no control character then.
void say(const std::string& line) { std::fprintf(stderr, "korvanta: %s\n", systext(line).c_str()); }

int wrongopt(const std::string& what) {
    say("import: " + what + "; see 'korvanta --help'");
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
        case O_DELIM: {
            std::string d = optarg;
            if (d == "tab" || d == "\\t") d = "\t";
            if (d != "," && d != ";" && d != "\t") return wrongopt("--delimiter takes , ; or tab");
            o.delim = d[0];
            break;
        }
        case O_REPLACE: o.replace = true; break;
        case O_COMPANY: {
            o.company = trimall(optarg);
            bool plain = !o.company.empty();
            for (char ch : o.company) plain = plain && (unsigned char)ch >= 32 && ch != 127;
            if (!plain) return wrongopt("--company takes a name without control characters");
            break;
        }
        case O_CURRENCY: {
            o.currency = optarg;
            bool code = o.currency.size() == 3;
            for (char& ch : o.currency) {
                if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
                code = code && ch >= 'A' && ch <= 'Z';
            }
            if (!code) return wrongopt("--currency takes a code of three letters (EUR, USD)");
            break;
        }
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
    std::string label;  // the period's label where it is not the heading
};

// What one source gives: per line, one figure per column.
struct Got {
    std::string source;                 // as named in messages
    std::vector<Col> cols;              // its period columns
    bool ordered = false;               // the columns are already in the data file's order
    bool raw = false;                   // texts as typed, written unchanged (else as a field pads them)
    bool labelled = false;              // its headings name the periods (a year, a date)
    Facts facts;                        // what the program's own JSON report said of its figures
    std::vector<std::vector<Fig>> fig;  // [line][column]
    std::string where[27];              // where each line came from, for messages
    bool has[27] = {};
    std::string rate[2];
    bool hasrate[2] = {};
    char kind = 0;
    // Labels of the accounts it holds (statement tables), for the check across sources.
    std::vector<std::pair<std::string, std::string>> accounts;  // label, where
    // Its own total rows the map names, to check the lines it gives by.
    struct Check {
        int ref;                 // a line, or TOTREF + tottab's index
        std::string at;          // its row and label
        std::vector<Fixed> fig;  // per column
        std::vector<bool> read;  // per column: the figure was read
    };
    std::vector<Check> checks;
    // Of a statement table: each line's exact sum, [line * columns + column],
    // and the rows whose change over a period makes a line.
    std::vector<Fixed> sum;
    struct Change {
        int line;
        std::string at;          // its source, row and label
        std::vector<Fixed> fig;  // per column: the balance at its end
        std::vector<bool> read;
    };
    std::vector<Change> changes;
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

// The month a word names ("Dec", "Sept", "december"; not "Marketing"), or 0.
long monthword(const std::string& w) {
    static const char* const names[12] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
    if (w.size() < 3) return 0;
    std::string l;
    for (char c : w) l += (char)std::tolower((unsigned char)c);
    for (int m = 0; m < 12; ++m)
        if (l.size() <= std::strlen(names[m]) && std::strncmp(names[m], l.c_str(), l.size()) == 0) return m + 1;
    return 0;
}

// yyyymmdd of the first date or year in a heading, or -1: the ISO form,
// and the written ones ("31 Dec 2025", "December 31, 2025", "31.12.2025",
// "12/31/2025"); month and day 0 when the heading gives only the year.
long headdate(const std::string& h) {
    struct Tok {
        bool num;
        std::string s;
        char sep;  // the character after it
    };
    std::vector<Tok> toks;
    for (size_t i = 0; i < h.size();) {
        unsigned char c = (unsigned char)h[i];
        size_t k = i;
        if (std::isdigit(c)) {
            while (k < h.size() && std::isdigit((unsigned char)h[k])) ++k;
        } else if (std::isalpha(c)) {
            while (k < h.size() && std::isalpha((unsigned char)h[k])) ++k;
        } else {
            ++i;
            continue;
        }
        toks.push_back({(bool)std::isdigit(c), h.substr(i, k - i), k < h.size() ? h[k] : '\0'});
        i = k;
    }
    size_t y = toks.size();
    for (size_t i = 0; i < toks.size() && y == toks.size(); ++i) {
        long v = toks[i].num && toks[i].s.size() == 4 ? std::atol(toks[i].s.c_str()) : 0;
        if (v >= 1900 && v <= 2199) y = i;
    }
    if (y == toks.size()) return -1;
    long year = std::atol(toks[y].s.c_str()), m = 0, d = 0;
    auto small = [&](size_t i, long most) {
        long v = i < toks.size() && toks[i].num && toks[i].s.size() <= 2 ? std::atol(toks[i].s.c_str()) : 0;
        return v <= most ? v : 0;
    };
    bool dashed = std::strchr("-/.", toks[y].sep) && toks[y].sep;
    if (dashed && small(y + 1, 12) && toks[y + 1].sep == toks[y].sep) {
        m = small(y + 1, 12);  // 2025-12-31
        d = small(y + 2, 31);
    } else {
        for (const Tok& t : toks)
            if (!m && !t.num) m = monthword(t.s);
        if (m) {
            for (size_t i = 0; i < toks.size() && !d; ++i)
                if (i != y) d = small(i, 31);
        } else if (y >= 2 && small(y - 2, 31) && small(y - 1, 31)) {
            // 31.12.2025, 31/12/2025; 12/31/2025 where the day tells, else the day first
            long a = small(y - 2, 31), b = small(y - 1, 31);
            bool monthfirst = b > 12;
            m = monthfirst ? a : b;
            d = monthfirst ? b : a;
            if (m > 12) m = d = 0;
        } else if (dashed && small(y + 1, 12)) {
            m = small(y + 1, 12);  // 2025-12
        }
    }
    return year * 10000 + m * 100 + d;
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

// The delimiter a CSV table's first line holds most, outside quotes.
char csvdelim(const std::string& bytes, size_t from) {
    size_t n[3] = {};  // , ; tab outside quotes on the first line
    bool quoted = false;
    for (char c : std::string_view(bytes).substr(from)) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') break;
        n[0] += c == ',';
        n[1] += c == ';';
        n[2] += c == '\t';
    }
    // A heading may hold a comma ("Dec 31, 2024"), seldom a semicolon.
    if (n[2] > n[0] && n[2] > n[1]) return '\t';
    return n[1] > 0 && n[1] >= n[0] ? ';' : ',';
}

}  // namespace

bool csvtable(const std::string& bytes, Table& t, std::string& why, char delim) {
    t.rows.clear();
    csv_parser p;
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) throw std::bad_alloc();
    CsvBuild b{&t, {}};
    size_t from = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a spreadsheet's byte-order mark
    csv_set_delim(&p, delim ? delim : csvdelim(bytes, from));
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
    // What its file of facts said, where it had one.
    std::string company, currency;
    long long scale = 1;
    std::vector<std::string> labels;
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
            } else if (nm == "company" && text) {
                r.company = *text;
            } else if (nm == "currency" && text) {
                r.currency = *text;
            } else if (nm == "scale" && number && *number > 0) {
                r.scale = *number;
            }
        }
        if (d == 3 && infile(3) && path[2] == "period_labels") r.labels.push_back(text ? *text : "");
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
    g.facts.company = r.company;
    g.facts.currency = r.currency;
    g.facts.scale = r.scale;
    for (size_t t = 0; t < r.labels.size() && t < g.cols.size(); ++t)
        if (!r.labels[t].empty()) g.cols[t].label = r.labels[t], g.labelled = true;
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

// A figure of the program's own reports: the value the report gave (a
// typed figure as read), in the shortest text that reads back as it; one
// that no 8 characters hold, a spreadsheet's sum, kept to single precision.
bool ownfig(const std::string& src, const std::string& at, const std::string& text, Fig& out, Refusal& no) {
    Fixed v;
    std::string t = trimall(text);
    if (t == "inf" || t == "-inf") {
        out = {true, t[0] == '-' ? "-1e39" : "1e39"};
        return true;
    }
    FigRead r = readfig(t, false, true, v);
    std::string s;
    if (r == FIG_OK && (doublefig(amount(t.c_str()), s) || floatfig(fixedld(v), s))) {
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
// starts with ("2025" names "2025-12-31"); "2025-05-01=2024" names either,
// the columns of different sources that make one period.
bool names(const std::string& want, const std::string& h) {
    size_t eq = want.find('=');
    if (eq != std::string::npos) return names(trimall(want.substr(0, eq)), h) || names(trimall(want.substr(eq + 1)), h);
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

// A text figure with dots between thousands, "1.234" or "1.234,56", which
// without --decimal-comma would be misread as 1.234 or refused unexplained.
bool commalike(const std::string& text) {
    std::string d;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '.' || c == ',') d += c;
    size_t i = 0;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9') ++i;
    size_t lead = i;
    if (lead == 0) return false;
    size_t groups = 0;
    while (i + 4 <= d.size() && d[i] == '.' && d.find_first_not_of("0123456789", i + 1) >= i + 4 &&
           (i + 4 == d.size() || d[i + 4] == '.' || d[i + 4] == ',')) {
        ++groups;
        i += 4;
    }
    if (groups > 0 && lead <= 3 && d[0] != '0') {
        if (i == d.size()) return true;
        return d[i] == ',' && d.find_first_not_of("0123456789", i + 1) == std::string::npos;
    }
    return false;
}

// The key deprec names Interest and Other Income, which adds to the
// earnings: a depreciation mapped to it is most likely meant for operate.
void misleads(const Pattern& p, const std::string& label, const std::string& at, std::vector<std::string>& notes) {
    static const int DEPREC = linekey("deprec");
    if (p.line == DEPREC && lower(label).find("depreciat") != std::string::npos)
        notes.push_back(at +
                        ": mapped to deprec, which is Interest and Other Income and adds to the earnings; "
                        "depreciation belongs to operate (operating_expenses) or otherex");
}

// The side a trial balance's heading stands for: 1 debit, -1 credit, 0
// neither; rest gets the heading without the word ("2025 Debit": "2025").
int sideword(const std::string& head, std::string& rest) {
    std::vector<std::string> words;
    for (size_t a = 0; (a = head.find_first_not_of(' ', a)) != std::string::npos;) {
        size_t b = std::min(head.find(' ', a), head.size());
        words.push_back(head.substr(a, b - a));
        a = b;
    }
    if (words.empty()) return 0;
    auto sideof = [](const std::string& w) {
        std::string l = lower(w);
        if (l == "debit" || l == "debits" || l == "dr" || l == "dr.") return 1;
        if (l == "credit" || l == "credits" || l == "cr" || l == "cr.") return -1;
        return 0;
    };
    int side = sideof(words.back());
    if (side) words.pop_back();
    else if ((side = sideof(words.front()))) words.erase(words.begin());
    rest.clear();
    for (const std::string& w : words) rest += (rest.empty() ? "" : " ") + w;
    return side;
}

// A Dr or Cr mark after or before a figure, taken off: 1 Dr, -1 Cr, 0 none.
int drcrmark(std::string& text) {
    std::string t = trimall(text), l = lower(t);
    if (!l.empty() && l.back() == '.') l.pop_back();
    if (l.size() >= 3) {
        std::string end = l.substr(l.size() - 2);
        char before = l[l.size() - 3];
        if ((end == "dr" || end == "cr") && (std::isdigit((unsigned char)before) || before == ' ' || before == ')')) {
            text = trimall(t.substr(0, l.size() - 2));
            return end == "dr" ? 1 : -1;
        }
        std::string front = l.substr(0, 3);
        if (front == "dr " || front == "cr ") {
            text = trimall(t.substr(3));
            return front == "dr " ? 1 : -1;
        }
    }
    return 0;
}

// The lines whose balance is normally a credit: liabilities and equity,
// income, and the allowances subtracted from assets. A trial balance gives
// them credit less debit, every other line debit less credit.
bool creditside(int line) {
    static const int credit[] = {linekey("doubtacc"), linekey("accdep"), linekey("grossale"), linekey("deprec")};
    return stmtline[line].screen == 1 || std::find(std::begin(credit), std::end(credit), line) != std::end(credit);
}

void roundperiod(Got& g, const std::vector<Fixed>& v, size_t i, long long scale, std::vector<std::string>& notes);

// Column i's lines from their exact sums into the data file's texts.
void roundcolumn(Got& g, size_t i, long long scale, std::vector<std::string>& notes) {
    std::vector<Fixed> v(27);
    for (int k = 0; k < 27; ++k) v[(size_t)k] = g.sum[(size_t)k * g.cols.size() + i];
    roundperiod(g, v, i, scale, notes);
}

// The period column just before column c (by the headings' dates, else
// to its left), or SIZE_MAX.
size_t prevcol(const Got& g, size_t c) {
    size_t best = SIZE_MAX;
    bool dated = g.cols[c].date >= 0;
    for (size_t i = 0; i < g.cols.size(); ++i) {
        if (i == c || !g.cols[i].period || dated != (g.cols[i].date >= 0)) continue;
        bool older = dated ? g.cols[i].date < g.cols[c].date : i < c;
        bool nearer = best == SIZE_MAX || (dated ? g.cols[i].date > g.cols[best].date : i > best);
        if (older && nearer) best = i;
    }
    return best;
}

// The rows of changes, added to their lines in the columns taken: a
// balance at the period's end less that at the end of the period before.
void applychanges(Got& g, const std::vector<size_t>& pick, long long scale, Refusal& no,
                  std::vector<std::string>& notes) {
    if (g.changes.empty()) return;
    size_t n = g.cols.size();
    for (const Got::Change& c : g.changes)
        for (size_t col : pick) {
            size_t before = prevcol(g, col);
            if (before == SIZE_MAX) {
                no.add(EXIT_COLUMN, c.at + ": its change over " + inq(g.cols[col].head) +
                                        " needs the column of the period before it (hledger: -b a period earlier)");
                continue;
            }
            if (!c.read[col] || !c.read[before]) continue;
            Fixed d, &to = g.sum[(size_t)c.line * n + col];
            if (__builtin_sub_overflow(c.fig[col], c.fig[before], &d) || __builtin_add_overflow(to, d, &to))
                no.add(EXIT_FIGURE, c.at + ", column " + inq(g.cols[col].head) + ": the sum of " +
                                        stmtline[c.line].name + " grows too large to hold");
        }
    for (size_t col : pick) roundcolumn(g, col, scale, notes);
}

// A trial balance taken before the books are closed holds the period's
// earnings in its income and expense accounts, not yet in retained
// earnings; they are moved there, as closing does, so that it balances.
void closetrial(Got& g, const std::vector<size_t>& crof, const std::vector<bool>& marked, std::vector<Fixed>& sum,
                std::vector<std::string>& notes) {
    static const int RETAINED = linekey("retained");
    bool any = false;
    for (int k = 0; k < 27; ++k) any = any || (g.has[k] && stmtline[k].screen == 2);
    size_t n = g.cols.size();
    bool told = false;
    for (size_t i = 0; i < n && any; ++i) {
        if (crof[i] == SIZE_MAX && !marked[i]) continue;
        Fixed net = 0;
        for (int k = 0; k < 27; ++k)
            if (stmtline[k].screen == 2) net += (creditside(k) ? 1 : -1) * sum[(size_t)k * n + i];
        sum[(size_t)RETAINED * n + i] += net;
        if (!g.has[RETAINED]) g.where[RETAINED] = "earnings of the trial balance";
        g.has[RETAINED] = true;
        if (!told)
            notes.push_back(g.source +
                            ": a trial balance: the earnings after dividends of its income and expense "
                            "accounts are added to retained earnings, as closing the books does");
        told = true;
    }
}

// A total's label: hledger writes a lone "total" for an empty section,
// which is no heading of the rows after it.
bool totallabel(const std::string& label) {
    std::string l = lower(label);
    return l == "total" || l == "net:" || l.compare(0, 6, "total ") == 0 || l.compare(0, 6, "total:") == 0;
}

// A line's sign in a total of tottab: 1, -1, or 0 when it is no term of it.
int coefficient(int total, int line) {
    const TotDef& d = tottab[total];
    int c = 0;
    for (int k = 0; k < d.nterms; ++k)
        c += d.terms[k].sign *
             (d.terms[k].ref >= TOTREF ? coefficient(d.terms[k].ref - TOTREF, line) : d.terms[k].ref == line);
    return c;
}

int totalindex(const YearTotals* v) {
    for (int i = 0; i < 13; ++i)
        if (tottab[i].v == v) return i;
    return -1;
}

// The last place of d decimals of figures divided by scale, as a Fixed.
Fixed unitof(int d, long long scale) {
    Fixed u = scale;
    for (int k = d; k < FIXED_DIGITS; ++k) u *= 10;
    return u;
}

// Floor of a / b for b above 0.
Fixed floordiv(Fixed a, Fixed b) { return a / b - (a % b < 0 ? 1 : 0); }

// One period's lines of a source into texts of at most 8 characters. A
// figure keeps the decimals that fit (--scale: whole units of the scale).
// Where a balance-sheet figure must be rounded, every one of that period
// is rounded to one unit, each side by the largest remainders, so that a
// period that balanced in the source still balances; the lines that carry
// the rounding unit are named.
void roundperiod(Got& g, const std::vector<Fixed>& v, size_t i, long long scale, std::vector<std::string>& notes) {
    int dec[27];
    int unit = FIXED_DIGITS;  // the decimals of the balance sheet's one unit
    bool round = false;
    std::string income;  // the income statement's lines rounded, each on its own
    for (int k = 0; k < 27; ++k) {
        if (!g.has[k]) continue;
        dec[k] = scale > 1 ? std::min(0, fitdecimals(v[(size_t)k], scale)) : fitdecimals(v[(size_t)k], scale);
        Fig& f = g.fig[(size_t)k][i];
        if (dec[k] < 0) {
            f.bad = g.source + ": " + stmtline[k].name + ", column " + inq(g.cols[i].head) + ": " +
                    fixedtext(v[(size_t)k], scale) + " does not fit in 8 characters" +
                    (scale == 1 ? " (try --scale 1000)" : "");
            continue;
        }
        std::string t;
        f.set = decfig(v[(size_t)k], scale, dec[k], t);
        f.text = t;
        bool cut = v[(size_t)k] % unitof(dec[k], scale) != 0;
        if (stmtline[k].screen == 2) {
            if (cut)
                income += (income.empty() ? "" : ", ") + std::string(stmtline[k].name) + " " + t + " for " +
                          fixedtext(v[(size_t)k], scale);
            continue;
        }
        unit = std::min(unit, dec[k]);
        round = round || cut;
    }
    if (!income.empty())
        notes.push_back(g.source + ": column " + inq(g.cols[i].head) + ": rounded to fit 8 characters: " + income);
    if (!round) return;
    const Fixed u = unitof(unit, scale);
    std::string took;
    for (const YearTotals* side : {&totalas, &totliabeq}) {
        int tot = totalindex(side);
        struct Part {
            int k, sign;
            Fixed whole, rest;
        };
        std::vector<Part> parts;
        Fixed total = 0;
        bool fits = true;
        for (int k = 0; k < 27; ++k) {
            int c = g.has[k] && dec[k] >= 0 ? coefficient(tot, k) : 0;
            if (!c) continue;
            Fixed x = c * v[(size_t)k];
            fits = fits && !__builtin_add_overflow(total, x, &total);
            parts.push_back({k, c, floordiv(x, u), x - floordiv(x, u) * u});
        }
        if (!fits) continue;  // beyond what is held: each line as it rounds alone
        Fixed target = total < 0 ? -((-total + u / 2) / u) : (total + u / 2) / u;
        Fixed extra = target;
        for (const Part& p : parts) extra -= p.whole;
        std::vector<size_t> order(parts.size());
        for (size_t n = 0; n < order.size(); ++n) order[n] = n;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].rest > parts[b].rest; });
        for (size_t n = 0; n < order.size(); ++n) {
            Part& p = parts[order[n]];
            Fixed w = p.whole + ((Fixed)n < extra ? 1 : 0);
            Fixed x = p.sign * w * u;
            Fig& f = g.fig[(size_t)p.k][i];
            std::string t, alone;
            f.set = decfig(x, scale, unit, t);
            f.text = t;
            if (!f.set)
                f.bad = g.source + ": " + stmtline[p.k].name + ", column " + inq(g.cols[i].head) + ": " +
                        fixedtext(x, scale) + " does not fit in 8 characters";
            decfig(v[(size_t)p.k], scale, unit, alone);
            if (f.set && t != alone)
                took += (took.empty() ? "" : ", ") + std::string(stmtline[p.k].name) + " (" + t + " for " +
                        fixedtext(v[(size_t)p.k], scale) + ")";
        }
    }
    std::string to = unit == 0 ? "whole units" : std::to_string(unit) + (unit == 1 ? " decimal" : " decimals");
    notes.push_back(g.source + ": column " + inq(g.cols[i].head) + ": the balance sheet's figures rounded to " + to +
                    (took.empty() ? "" : "; the rounding unit is carried by " + took));
}

// A statement table read through a map: the header row names the period
// columns, rows without figures are section headings, every other row is
// an account the map places on a line or ignores.
bool fromtable(const Table& t, const Map* m, const ImportOpts& o, Got& g, Refusal& no, std::vector<std::string>& notes,
               std::string& why) {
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
    // A trial balance's Debit column and the Credit column of the same
    // period are one period column.
    constexpr size_t NONE = SIZE_MAX;
    std::vector<size_t> creditof(width, NONE);
    std::vector<bool> paired(width);
    std::vector<std::string> rest(width);
    std::vector<int> side(width);
    for (size_t j = 0; j < head.size(); ++j)
        if (j != clabel && (int)j != csection) side[j] = sideword(trimall(head[j].text), rest[j]);
    for (size_t j = 0; j < head.size(); ++j)
        for (size_t k = 0; side[j] == 1 && k < head.size() && creditof[j] == NONE; ++k)
            if (side[k] == -1 && !paired[k] && lower(rest[k]) == lower(rest[j])) {
                creditof[j] = k;
                paired[j] = paired[k] = true;
            }
    for (size_t j = 0; j < head.size(); ++j)
        if (side[j] && !paired[j])
            no.add(EXIT_COLUMN,
                   g.source + ": column " + colname(j) + " " + inq(trimall(head[j].text)) +
                       (side[j] > 0 ? " has no Credit column of its period" : " has no Debit column of its period"));
    std::vector<size_t> colof, crof;  // source column of each Col, and of its credits
    bool anydate = false;
    for (size_t j = 0; j < width; ++j) {
        std::string h = j < head.size() ? trimall(head[j].text) : "";
        std::string lh = lower(h);
        if (j == clabel || (int)j == csection || lh == "file" || lh == "key" || lh == "unit") continue;
        if (side[j]) {
            if (creditof[j] == NONE) continue;
            Col c{rest[j].empty() ? "Debit - Credit" : rest[j], headdate(rest[j]), true};
            anydate = anydate || c.date >= 0;
            g.cols.push_back(c);
            colof.push_back(j);
            crof.push_back(creditof[j]);
            continue;
        }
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
        crof.push_back(NONE);
    }
    if (anydate)
        for (Col& c : g.cols) c.period = c.date >= 0;
    if (o.periods.empty())
        for (size_t i = 0; i < g.cols.size(); ++i)
            if (!g.cols[i].period)
                no.add(EXIT_COLUMN, g.source + ": column " + colname(colof[i]) + " " + inq(g.cols[i].head) +
                                        " is not a period; pick the periods with --periods");
    // Only the columns to be taken are read: those --periods names, else the periods.
    g.labelled = true;
    std::vector<bool> wanted(g.cols.size());
    std::vector<std::string> picked = periodnames(o.periods);
    for (size_t i = 0; i < g.cols.size(); ++i) {
        wanted[i] = o.periods.empty() && g.cols[i].period;
        for (const std::string& n : picked) wanted[i] = wanted[i] || (!o.periods.empty() && names(n, g.cols[i].head));
    }
    // A formula whose result was never stored is a figure not known, never a heading's blank.
    auto filled = [&](const std::vector<TCell>& row) {
        for (size_t i = 0; i < colof.size(); ++i)
            for (size_t j : {colof[i], crof[i]})
                if (j < row.size() && (row[j].formula || !trimall(row[j].text).empty())) return true;
        return false;
    };
    // A column whose figures carry Dr or Cr marks is a trial balance's too.
    std::vector<bool> marked(g.cols.size());
    for (size_t i = 0; i < g.cols.size(); ++i)
        for (size_t r = hr + 1; r < t.rows.size() && !marked[i] && crof[i] == NONE; ++r) {
            std::string text = colof[i] < t.rows[r].size() ? t.rows[r][colof[i]].text : "";
            marked[i] = drcrmark(text) != 0;
        }
    size_t rownum = 0;  // the row being read, as the source numbers it
    // One figure of a source column, its Dr or Cr mark taken off; false
    // when it cannot be read exactly (the refusal says why).
    auto readcell = [&](const std::vector<TCell>& row, size_t j, size_t i, const std::string& at, Fixed& v, int& mark) {
        std::string text = j < row.size() ? row[j].text : "";
        std::string where = at + ", column " + colname(j) + " " + inq(g.cols[i].head) + ": " + inq(text);
        if (j < row.size() && row[j].formula && trimall(text).empty()) {
            no.add(EXIT_FIGURE, at + ", cell " + colname(j) + std::to_string(rownum) +
                                    ": a formula without a stored result; save the workbook from a spreadsheet "
                                    "that computes it");
            return false;
        }
        bool number = j < row.size() && row[j].number;
        mark = number ? 0 : drcrmark(text);
        FigRead fr = readfig(text, o.comma, number, v);
        if (!o.comma && !number && commalike(text)) {
            no.add(EXIT_FIGURE, where +
                                    " is written with a decimal comma or dots between thousands; give "
                                    "--decimal-comma");
            return false;
        }
        if (fr != FIG_OK) {
            no.add(EXIT_FIGURE, where + (fr == FIG_WIDE ? " is too large" : " is not a figure" + fighint(text)));
            return false;
        }
        if (mark && v < 0) {
            no.add(EXIT_FIGURE, where + ": a negative figure with a Dr or Cr mark");
            return false;
        }
        return true;
    };
    // A period's figure of a row; debit: it is debit less credit, of a
    // trial balance.
    auto readcol = [&](const std::vector<TCell>& row, size_t i, const std::string& at, Fixed& v, bool& debit) {
        int mark = 0;
        debit = crof[i] != NONE || marked[i];
        if (crof[i] != NONE) {
            Fixed d, c;
            int m2 = 0;
            bool ok = readcell(row, colof[i], i, at, d, mark);
            ok = readcell(row, crof[i], i, at, c, m2) && ok;
            if (ok && (mark || m2)) {
                no.add(EXIT_FIGURE, at + ": a Dr or Cr mark in a Debit or Credit column");
                return false;
            }
            v = d - c;
            return ok;
        }
        if (!readcell(row, colof[i], i, at, v, mark)) return false;
        if (marked[i] && !mark && v != 0) {
            no.add(EXIT_FIGURE, at + ", column " + colname(colof[i]) + " " + inq(g.cols[i].head) +
                                    ": neither Dr nor Cr, where the column's other figures say which");
            return false;
        }
        if (mark < 0) v = -v;
        return true;
    };
    g.size(g.cols.size());
    std::vector<Fixed>& sum = g.sum;
    sum.assign(27 * g.cols.size(), 0);
    std::vector<bool> overflow(sum.size());
    std::string section;
    std::vector<const Pattern*> hits, changing;
    std::unordered_map<std::string, size_t> rowof;  // section and account: its row
    bool trial = false;
    for (size_t i = 0; i < g.cols.size(); ++i) trial = trial || crof[i] != NONE || marked[i];
    for (size_t r = hr + 1; r < t.rows.size(); ++r) {
        const std::vector<TCell>& row = t.rows[r];
        std::string label = clabel < row.size() ? trimall(row[clabel].text) : "";
        if (csection >= 0) section = (size_t)csection < row.size() ? lower(trimall(row[(size_t)csection].text)) : "";
        if (!filled(row)) {
            if (!label.empty() && csection < 0 && !totallabel(label)) section = lower(label);
            continue;
        }
        std::string at = g.source + ": row " + std::to_string(r + 1) + " " + inq(label);
        rownum = r + 1;
        totalmatching(*m, section, label, hits);
        if (hits.size() > 1) {
            no.add(EXIT_UNMAPPED,
                   at + ": matched twice by [totals]: " + inq(hits[0]->text) + ", " + inq(hits[1]->text));
            continue;
        }
        if (hits.size() == 1) {
            Got::Check c{hits[0]->line, "row " + std::to_string(r + 1) + " " + inq(label),
                         std::vector<Fixed>(g.cols.size()), std::vector<bool>(g.cols.size())};
            for (size_t i = 0; i < g.cols.size(); ++i) {
                bool debit;
                if (!wanted[i] || !readcol(row, i, at, c.fig[i], debit)) continue;
                bool credit = c.ref < TOTREF ? creditside(c.ref) : tottab[c.ref - TOTREF].screen != 0;
                c.fig[i] *= hits[0]->sign * (debit && credit ? -1 : 1);
                c.read[i] = true;
            }
            g.checks.push_back(std::move(c));
            continue;
        }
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
        changematching(*m, section, label, changing);
        if (changing.size() > 1) {
            no.add(EXIT_UNMAPPED,
                   at + ": matched twice by [changes]: " + inq(changing[0]->text) + ", " + inq(changing[1]->text));
        } else if (changing.size() == 1) {
            // Every period's column is read: the one before a period taken opens it.
            const Pattern& c = *changing[0];
            Got::Change ch{c.line, at, std::vector<Fixed>(g.cols.size()), std::vector<bool>(g.cols.size())};
            for (size_t i = 0; i < g.cols.size(); ++i) {
                bool debit;
                if ((!wanted[i] && !g.cols[i].period) || !readcol(row, i, at, ch.fig[i], debit)) continue;
                ch.fig[i] *= c.sign * (debit && creditside(c.line) ? -1 : 1);
                ch.read[i] = true;
            }
            g.changes.push_back(std::move(ch));
            if (!g.has[c.line]) g.where[c.line] = "row " + std::to_string(r + 1);
            g.has[c.line] = true;
        }
        if (p.line < 0) continue;
        // One account twice under one heading would be counted twice; a
        // trial balance may give its debit and its credit a row each.
        auto [was, fresh] = rowof.try_emplace(section + '\n' + lower(label), r + 1);
        if (!fresh && !trial) {
            no.add(EXIT_TWICE, g.source + ": account " + inq(label) + " is in row " + std::to_string(was->second) +
                                   " and in row " + std::to_string(r + 1));
            continue;
        }
        misleads(p, label, at, notes);
        g.accounts.push_back({lower(label), "row " + std::to_string(r + 1)});
        for (size_t i = 0; i < g.cols.size(); ++i) {
            Fixed v;
            bool debit;  // v is debit less credit
            if (!wanted[i] || !readcol(row, i, at, v, debit)) continue;
            Fixed& to = sum[(size_t)p.line * g.cols.size() + i];
            if (!overflow[(size_t)p.line * g.cols.size() + i] &&
                __builtin_add_overflow(to, p.sign * (debit && creditside(p.line) ? -v : v), &to)) {
                overflow[(size_t)p.line * g.cols.size() + i] = true;
                no.add(EXIT_FIGURE, at + ", column " + colname(colof[i]) + " " + inq(g.cols[i].head) + ": the sum of " +
                                        stmtline[p.line].name + " grows too large to hold");
            }
        }
        if (!g.has[p.line]) g.where[p.line] = "row " + std::to_string(r + 1);
        g.has[p.line] = true;
    }
    closetrial(g, crof, marked, sum, notes);
    // A source with changes is rounded once they are added, in the periods taken.
    if (g.changes.empty())
        for (size_t i = 0; i < g.cols.size(); ++i)
            if (wanted[i]) roundcolumn(g, i, o.scale, notes);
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
    // A workbook of a data file with a file of facts heads its periods with
    // their labels: the row above the first screen's title.
    for (size_t r = 1; r < t.rows.size() && pcol.empty(); ++r) {
        const TCell* a = cellat(r, 0);
        if (!a || trimall(a->text) != screenname[0]) continue;
        headrow = r - 1;
        for (size_t j = 1; j <= 3; ++j) {
            const TCell* c = cellat(headrow, j);
            if (!c || trimall(c->text).empty()) break;
            pcol.push_back(j);
        }
    }
    if (pcol.empty()) {
        why = g.source + ": the sheet has no \"" + std::string(periodname[0]) + "\" column";
        return false;
    }
    for (size_t p = 0; p < pcol.size(); ++p) {
        std::string h = trimall(cellat(headrow, pcol[p])->text);
        g.labelled = g.labelled || h != periodname[p];
        g.cols.push_back({h, -1, true});
    }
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

// A source names its workbook's sheet after a colon ("book.xlsx:Balance"),
// which no sheet's name holds; a file whose name holds one is itself.
void splitsheet(const std::string& name, std::string& file, std::string& sheet) {
    size_t colon = name.rfind(':');
    struct stat sb;
    if (colon == std::string::npos || colon + 1 == name.size() || stat(name.c_str(), &sb) == 0) return;
    file = name.substr(0, colon);
    sheet = name.substr(colon + 1);
}

bool readsource(const std::string& named, const ImportOpts& o, const Map* m, Got& g, Refusal& no,
                std::vector<std::string>& notes, std::string& why) {
    std::string name = named, ownsheet;
    splitsheet(named, name, ownsheet);
    g.source = name == "-" ? "standard input" : name;
    std::string bytes;
    BookForm inplace = name == "-" ? BOOK_NONE : bookfile(name);  // read where it lies, never copied
    // Else its head tells a book, which is read on as a stream.
    BookIn in;
    if (!inplace && !bookopen(name, in, why)) return false;
    BookForm form = inplace ? inplace : bookform(in.head);
    if (!form && !bookrest(name, in, bytes, why)) return false;
    if (form) {
        if (!ownsheet.empty()) {
            why = g.source + ": a book, not a workbook, so it has no sheet " + inq(ownsheet);
            return false;
        }
        Table t;
        Map bm;
        std::vector<bool> held;
        std::vector<std::string> refused, said;
        bool ok =
            booktable(name, in.head, in.f, form, o.kind, t, held, refused, said, why) && bookmap(form, m, t, bm, why);
        for (const std::string& l : said) notes.push_back(g.source + ": " + l);
        for (const std::string& l : refused) no.add(EXIT_FIGURE, g.source + ": " + l);
        if (!ok) why = g.source + ": " + why;
        ImportOpts bo = o;
        bo.comma = false;  // a book's amounts are exact, never in a locale's form
        ok = ok && fromtable(t, &bm, bo, g, no, notes, why);
        for (size_t i = 0; ok && i < held.size() && i < g.cols.size(); ++i) g.cols[i].period = held[i];
        g.kind = o.kind ? o.kind : 'A';
        return ok;
    }
    if (!ownsheet.empty() && !isxlsx(bytes)) {
        why = g.source + ": not a workbook, so it has no sheet " + inq(ownsheet);
        return false;
    }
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
        std::string sheet = !ownsheet.empty() ? ownsheet : !o.sheet.empty() ? o.sheet : sheets[0];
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
        return fromtable(t, m, o, g, no, notes, why);
    }
    if (bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
        // An OLE2 compound file: a workbook encrypted with a password keeps
        // its package in a stream of this name; otherwise an old .xls.
        static const std::string ENCRYPTED("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        why = g.source + (bytes.find(ENCRYPTED) != std::string::npos
                              ? ": a password-protected workbook; save it without a password first"
                              : ": an old Excel workbook (.xls); save it as .xlsx first");
        return false;
    }
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && bytes[first] == '{') return fromjson(bytes, g, no, why);
    Table t;
    if (!csvtable(bytes, t, why, o.delim)) {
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
    return fromtable(t, m, o, g, no, notes, why);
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
            if (std::find(pick.begin(), pick.end(), found[0]) != pick.end()) {
                no.add(EXIT_COLUMN, g.source + ": --periods: column " + inq(g.cols[found[0]].head) + " named twice");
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
    // A change over a period needs the balance before it: the oldest
    // column only opens the first period.
    if (!g.changes.empty() && !pick.empty()) {
        pick.pop_back();
        if (pick.empty()) {
            no.add(EXIT_COLUMN, g.changes[0].at +
                                    ": its change needs the column of the period before the oldest (hledger: -b a "
                                    "period earlier)");
            return false;
        }
    }
    // The older periods go to the company's history.
    if (pick.size() > 3) olderof(g).assign(pick.begin() + 3, pick.end()), pick.resize(3);
    if (pick.empty()) no.add(EXIT_COLUMN, g.source + ": no period column");
    return !pick.empty();
}

// Two columns of different sources are one period: the same date, or a
// year (a month) and a date in it. A column without a date matches by its place.
bool sameperiod(const Col& a, const Col& b) {
    if (a.date < 0 || b.date < 0) return true;
    if (a.date / 10000 != b.date / 10000) return false;
    if (a.date % 10000 == 0 || b.date % 10000 == 0) return true;
    if (a.date / 100 != b.date / 100) return false;
    return a.date % 100 == 0 || b.date % 100 == 0 || a.date == b.date;
}

// Sources are merged period by period: refused, with each source's
// periods, when they are not the same periods, unless --periods (or the
// map) said which columns belong together.
void matchperiods(const std::vector<Got>& got, const std::vector<std::vector<size_t>>& pick, const ImportOpts& o,
                  Refusal& no) {
    bool same = true;
    for (size_t i = 1; i < got.size(); ++i) {
        same = same && pick[i].size() == pick[0].size();
        for (size_t t = 0; same && t < pick[i].size() && o.periods.empty(); ++t)
            same = sameperiod(got[0].cols[pick[0][t]], got[i].cols[pick[i][t]]);
    }
    if (same) return;
    no.add(EXIT_COLUMN,
           "the sources do not hold the same periods; say which columns make each period with "
           "--periods (--periods 2025-12-31=2025 joins two headings)");
    for (size_t i = 0; i < got.size(); ++i) {
        std::string list;
        for (size_t c : pick[i]) list += (list.empty() ? "" : ", ") + inq(got[i].cols[c].head);
        no.add(EXIT_COLUMN, got[i].source + ": " + list);
    }
}

// ------------------------------------------------------------ facts

// What the reports say of the figures: the options' company, currency and
// unit, and each period's heading in the first source that names periods.
Facts factsof(const ImportOpts& o, const std::vector<Got>& got, const std::vector<std::vector<size_t>>& pick,
              int nper) {
    Facts f;
    f.company = o.company;
    f.currency = o.currency;
    f.scale = o.scale;
    // Those the program's own report carries, unless the options say otherwise.
    for (const Got& g : got) {
        if (f.company.empty()) f.company = systext(g.facts.company);
        if (f.currency.empty()) f.currency = systext(g.facts.currency);
        if (f.scale == 1) f.scale = g.facts.scale;
    }
    for (size_t i = 0; i < got.size() && f.period_labels.empty(); ++i)
        if (got[i].labelled)
            for (int t = 0; t < nper; ++t) {
                const Col& c = got[i].cols[pick[i][(size_t)t]];
                // A heading's control character as its glyph: the file holds none.
                f.period_labels.push_back(systext(c.label.empty() && !got[i].raw ? c.head : c.label));
            }
    return f;
}

bool hasfacts(const Facts& f) {
    return !f.company.empty() || !f.currency.empty() || f.scale > 1 || !f.period_labels.empty();
}

// The file of facts once the data file is in place; without facts, an old
// one goes, as it speaks of figures that are no longer there. When it
// cannot be written, a new data file goes too (a replaced one cannot come
// back, so it stays, without facts), and the message says which.
bool writefacts(const std::string& path, const std::string& body, const std::string& datafile, bool replaced) {
    std::string why;
    if (body.empty()) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            say(path + ": " + std::strerror(errno) + "; it no longer fits " + datafile + ", remove it");
        return true;
    }
    try {
        if (factswrite(path, body, why)) return true;
    } catch (const std::bad_alloc&) {
        // Nothing half done: a new data file goes, and stale facts with it.
        unlink(replaced ? path.c_str() : datafile.c_str());
        throw;
    }
    if (!replaced) unlink(datafile.c_str());
    else unlink(path.c_str());
    say(path + ": " + why + "; " + datafile + (replaced ? " is written without it" : " is not written"));
    return false;
}

std::string stemof(const std::string& name) {
    std::string n = name;
    size_t lead = n.find_first_not_of(' ');
    n.erase(0, lead == std::string::npos ? n.size() : lead);
    return n;
}

// A line's or total's value from one source's lines alone, as the data
// file holds them, in period column col; lines counts the source's lines
// it sums.
long double ownvalue(const Got& g, int ref, size_t col, int& lines) {
    if (ref < TOTREF) {
        const Fig& f = g.fig[(size_t)ref][col];
        if (!g.has[ref] || !f.set) return 0;
        ++lines;
        return amount(f.text.c_str());
    }
    long double v = 0;
    const TotDef& d = tottab[ref - TOTREF];
    for (int i = 0; i < d.nterms; ++i) v += d.terms[i].sign * ownvalue(g, d.terms[i].ref, col, lines);
    return v;
}

// The source's own totals against the same figures from the lines it gave:
// a sign the map got wrong shows here. Each line is rounded to whole units
// once, and the source's total may be, so that much difference is allowed.
void checktotals(const Got& g, const std::vector<size_t>& pick, long long scale, Refusal& no) {
    for (const Got::Check& c : g.checks)
        for (size_t col : pick) {
            if (!c.read[col]) continue;
            int lines = 0;
            long double ours = ownvalue(g, c.ref, col, lines);
            long double theirs = fixedld(c.fig[col]) / scale;
            if (std::fabs(ours - theirs) <= 0.5L * (lines + 1)) continue;
            const char* name = c.ref < TOTREF ? stmtline[c.ref].name : tottab[c.ref - TOTREF].name;
            const char* label = c.ref < TOTREF ? stmtline[c.ref].label : tottab[c.ref - TOTREF].label;
            no.add(EXIT_TOTAL, g.source + ": " + c.at + ", column " + inq(g.cols[col].head) + ": the source's " + name +
                                   " (" + trimall(label) + ") is " + fixedtext(c.fig[col], scale) +
                                   ", its lines make " + std::to_string(std::llround(ours)) +
                                   "; is a pattern's sign wrong?");
        }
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
                 "edited in a spreadsheet, a statement table (csv or xlsx) with a map, a GnuCash\n"
                 "book (SQLite or XML, compressed or not), or the postings of `ledger csv` or of\n"
                 "`bean-query -f csv BOOK \"SELECT date, account, number, currency\"`; - is\n"
                 "standard input; book.xlsx:SHEET names a workbook's sheet. A trial balance\n"
                 "(Debit and Credit columns, or Dr and Cr marks) gives liabilities, equity\n"
                 "and income credit less debit, the other lines debit less credit. A map's\n"
                 "[totals] name the source's total rows its lines must make, its [changes]\n"
                 "the balance-sheet rows whose growth in a period makes a line (dividends).\n"
                 "import writes nothing when a row is not mapped exactly once, a figure is\n"
                 "not read exactly or is wider than 8 characters, two sources hold one\n"
                 "account or line, a column is neither a period nor the label, the sources'\n"
                 "periods do not match, or a total of the source is not what its lines make.\n"
                 "Beside a figure only a currency sign or an ISO 4217 code may stand (not\n"
                 "1.5M or 10K). A figure keeps the decimals that fit in 8 characters; where\n"
                 "the balance sheet must be rounded, it is rounded to one unit per period so\n"
                 "that it still balances, and the lines that carry the rounding unit are\n"
                 "named. A heading is a period by its date (2025-12-31, 31 Dec 2025, a\n"
                 "workbook's date cell) or year; the newest is the present year. Sources are\n"
                 "merged by their periods; --periods A=B takes a column headed A in one\n"
                 "source and B in another as one period.\n"
                 "Exit codes of import: 1 written, but a period does not balance (judged\n"
                 "from the exact sums of the figures); 2 also --scale for the program's own\n"
                 "reports; 6 a row not mapped exactly once; 7 a figure not read exactly\n"
                 "(a formula without a stored result too), too wide, or a sum too large;\n"
                 "8 the data file exists (no --replace); 9 two sources hold one account or\n"
                 "line, or one source an account twice; 10 a column neither a period nor the\n"
                 "label, or the sources' periods do not match; 11 a total of the source that\n"
                 "its lines do not make.\n"
                 "Beside NAME's data file import writes NAME's file of facts (ACME61.toml):\n"
                 "--company, --currency, --scale and a table's period headings, which the\n"
                 "reports' titles and period columns show.\n");
    std::fprintf(f,
                 "\nThe lines a map names, by key or by the label's name (the label in lower\n"
                 "case, words joined by _: interest_and_other_income):\n");
    static const char* const statement[3] = {"assets", "liabilities and equity", "income statement"};
    for (int k = 0; k < 27; ++k)
        std::fprintf(f, "  %-11s %-38s %s\n", stmtline[k].name, stmtline[k].label, statement[stmtline[k].screen]);
}

int cmdimport(int argc, char** argv) {
    ImportOpts o;
    if (int e = parseopts(argc, argv, o)) return e;
    std::string stem = stemof(o.name);
    if (stem.empty() || stem.size() > 4 || !fileok(stem.c_str()))
        return wrongopt("-n takes a name of one to four plain characters");
    app_reset();
    stem.resize(4, ' ');
    const std::string file = datafilename(stem.c_str(), false);
    struct stat sb;
    if (!o.replace && lstat(file.c_str(), &sb) == 0) {
        say(file + ": exists; --replace replaces it");
        return EXIT_EXISTS;
    }

    std::string why;
    Map map;
    if (!o.map.empty() && !readmap(o.map, map, why)) {
        say(why);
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
            if (trimall(part[k]).empty() || readfig(part[k], false, false, v) != FIG_OK ||
                !floatfig(fixedld(v), optrate[k]))
                return wrongopt("--rates: " + inq(part[k]) + " is not a rate");
        }
    }

    Refusal no;
    std::vector<std::string> warnings;
    std::vector<Got> got(o.sources.size());
    for (size_t i = 0; i < o.sources.size(); ++i) {
        if (!readsource(o.sources[i], o, o.map.empty() ? nullptr : &map, got[i], no, warnings, why)) {
            say(why);
            return EXIT_FILE;
        }
    }

    for (const Got& g : got)
        if (o.scale > 1 && g.ordered)
            return wrongopt("--scale divides a statement table's figures; " + g.source +
                            " is this program's own report, whose figures are taken as they stand");

    // Periods per source, and every line and account from one source only.
    std::vector<std::vector<size_t>> pick(got.size());
    bool picked = true;
    for (size_t i = 0; i < got.size(); ++i) picked = pickperiods(got[i], o, pick[i], no) && picked;
    if (picked) matchperiods(got, pick, o, no);
    for (size_t i = 1; picked && i < got.size(); ++i)
        if (pick[i].size() != pick[0].size() && (!got[i].changes.empty() || !got[0].changes.empty())) {
            no.add(EXIT_COLUMN,
                   "where a line is a change, the oldest column only opens the first period: hledger bse -b a "
                   "period earlier");
            break;
        }
    if (picked)
        for (size_t i = 0; i < got.size(); ++i) applychanges(got[i], pick[i], o.scale, no, warnings);
    int nper = (int)pick[0].size();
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
    if (!no.code)
        for (size_t i = 0; i < got.size(); ++i) checktotals(got[i], pick[i], o.scale, no);
    if (no.code) {
        for (const std::string& l : no.lines) say(l);
        return no.code;
    }

    // Into one data file's value, then through the model's one writer.
    FinData d;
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
                d.text[k][t] = text;
            }
        }
        if (!any) {
            unmapped += (unmapped.empty() ? "" : ", ") + std::string(stmtline[k].name);
            for (int t = 0; t < nper; ++t) d.text[k][t] = "0";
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
    d.periods = nper;
    d.re = std::string(1, (char)('0' + nper));
    d.kind = std::string(1, kind ? kind : 'A');
    const char* ratename[2] = {"short", "long"};
    std::string* rate[2] = {&d.sint, &d.lint};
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
        *rate[k] = r;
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
    // The facts' labels are the sources' columns'; once the history has
    // taken its part, each of the data file's periods keeps its own.
    Facts facts = factsof(o, got, pick, nper);
    const std::vector<std::string> sourceheads = heads;
    finuse(d);  // the history merges from the program's data and leaves the newest three there
    if (!histimport(file, heads, older, hist, &held, why)) {
        std::fprintf(stderr, "korvanta: %s\n", systext(why).c_str());
        return EXIT_FILE;
    }
    nper = (int)heads.size();
    d.periods = nper;
    d.re = re;
    for (int k = 0; k < 27; ++k)
        for (int t = 0; t < 3; ++t) d.text[k][t] = t < nper ? fileorder[k]->t[t] : "";
    if (!facts.period_labels.empty()) {
        std::vector<std::string> now;
        for (const std::string& h : heads) {
            size_t j = (size_t)(std::find(sourceheads.begin(), sourceheads.end(), h) - sourceheads.begin());
            now.push_back(j < facts.period_labels.size() ? facts.period_labels[j] : systext(h));
        }
        facts.period_labels = std::move(now);
    }

    // Every line it prints is made before the file is written, from the
    // figures as the file will hold them: a shortage of memory then ends
    // the run with nothing written, never after the file is in place.
    finuse(d);
    std::string from;
    for (const Got& g : got) from += (from.empty() ? "" : ", ") + g.source;
    std::vector<std::string> said{file + ": " + std::to_string(nper) + (nper == 1 ? " period" : " periods") + " from " +
                                  from + (o.scale > 1 ? ", figures divided by " + std::to_string(o.scale) : "")};
    bool unbalanced = false;
    for (int t = 0; t < nper; ++t) {
        Balance b = balance(t);
        const std::string& h = heads[(size_t)t];
        std::string line = file + ": " + periodname[t] + (h == periodname[t] ? "" : " (" + h + ")") + ": ";
        if (b.balanced) {
            line += "balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = " + b.assets;
        } else {
            line += "not balanced, TOTAL ASSETS " + b.assets + ", TOTAL LIABILITIES AND EQUITY " + b.liabeq +
                    ", difference " + b.diff;
            unbalanced = true;
        }
        said.push_back(line);
    }

    if (held)
        said.push_back(histpath(file) + ": " + std::to_string(held) + (held == 1 ? " period" : " periods") +
                       " before the data file's");
    for (std::string& l : said) l = systext(l);
    const std::string factsfile = factspath(file);
    const std::string factsbody = hasfacts(facts) ? factstext(facts) : "";

    for (const std::string& n : warnings) say(n);
    const char* err = "";
    int e = finsave(d, stem.c_str(), !o.replace, &err);
    if (e != 0) histabort(hist);
    if (e == FIN_EXISTS) {
        say(file + ": exists; --replace replaces it");
        return EXIT_EXISTS;
    }
    if (e != 0) {
        say(file + ": " + err);
        return EXIT_OUTPUT;
    }
    if (!histcommit(hist, histpath(file), why)) {
        say(why);
        return EXIT_OUTPUT;
    }
    if (!writefacts(factsfile, factsbody, file, o.replace)) return EXIT_OUTPUT;
    for (const std::string& l : said) std::printf("%s\n", l.c_str());
    return unbalanced ? EXIT_FOUND : 0;
}
