// The command line: the options, the commands that read the data files
// without the screens (report, check, list), and --help made from their
// tables.
#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "model/replace.h"
#include "report/cli.h"
#include "report/compare.h"
#include "report/figfile.h"
#include "report/report.h"
#include "report/scratch.h"
#include "report/trend.h"

namespace {

// ------------------------------------------------------------ tables

struct Args {
    std::vector<const char*> names;  // into argv
    const char* growth = nullptr;
    const char* format = nullptr;  // nullptr: from the output's name, else text
    const char* output = nullptr;
    const char* period = "1";
    const char* figures = nullptr;  // nullptr: figures.toml of the data directory, when there
    bool merge = false;
};

using Run = int (*)(const Args&);

struct Command {
    const char* name;
    Run run;
    const char* args;  // after the name, for the usage lines
    const char* help;
    unsigned opts;                      // the options it takes (bits of OPT_*)
    int (*own)(int, char**) = nullptr;  // a command that reads its own options
};

enum { OPT_DIR = 1, OPT_GROWTH = 2, OPT_FORMAT = 4, OPT_OUTPUT = 8, OPT_PERIOD = 16, OPT_FIGURES = 32, OPT_MERGE = 64 };

struct Opt {
    const char* lng;
    int shrt;
    const char* arg;  // nullptr: no argument
    unsigned bit;     // 0: the program's own (help, version)
    const char* help;
};

const Opt opts[] = {
    {"directory", 'C', "DIR", OPT_DIR, "use the data files of DIR (the interactive program too)"},
    {"growth", 'g', "GNAME", OPT_GROWTH, "report: the projection's inputs from growth file GNAME"},
    {"format", 'f', "FORMAT", OPT_FORMAT, "report, compare, trend: text, csv, json, html or xlsx (else by FILE)"},
    {"period", 'p', "1|2|3", OPT_PERIOD, "compare: the period (1 the present year, the default), or a LABEL"},
    {"merge", 'm', nullptr, OPT_MERGE, "trend: the NAMEs are one company's files, merged by period"},
    {"output", 'o', "FILE", OPT_OUTPUT, "write to FILE (replaced whole; - standard output)"},
    {"figures", 'F', "FILE", OPT_FIGURES, "report, compare: your own figures (else figures.toml)"},
    {"help", 'h', nullptr, 0, "show this text and exit"},
    {"version", 'V', nullptr, 0, "show the version and exit"},
};

int cmdreport(const Args& a);
int cmdcheck(const Args& a);
int cmdlist(const Args& a);
int cmdcompare(const Args& a);
int cmdtrend(const Args& a);

const Command commands[] = {
    {"report", cmdreport, "NAME... [-g GNAME] [-f FORMAT] [-o FILE] [-F FILE]",
     "each data file's statements, totals, 17 ratios and growth projection",
     OPT_DIR | OPT_GROWTH | OPT_FORMAT | OPT_OUTPUT | OPT_FIGURES},
    {"check", cmdcheck, "NAME... [-o FILE]", "figures not read whole, and whether each period balances",
     OPT_DIR | OPT_OUTPUT},
    {"compare", cmdcompare, "NAME... [-p 1|2|3] [-f FORMAT] [-o FILE] [-F FILE]",
     "one period of many files side by side, with median, quartiles, ranks",
     OPT_DIR | OPT_FORMAT | OPT_OUTPUT | OPT_PERIOD | OPT_FIGURES},
    {"trend", cmdtrend, "NAME... [-m] [-f FORMAT] [-o FILE]",
     "each company over every period of its data file and history, with growth",
     OPT_DIR | OPT_FORMAT | OPT_OUTPUT | OPT_MERGE},
    {"list", cmdlist, "[DIR] [-o FILE]", "the data files of DIR (default: the current directory)",
     OPT_DIR | OPT_OUTPUT},
    {"import", nullptr,
     "SOURCE... -n NAME [-m MAP] [--periods LIST]\n"
     "                  [--kind A|M|Q] [--rates SHORT,LONG] [--scale N]\n"
     "                  [--decimal-comma] [--delimiter C] [--sheet SHEET] [--replace]",
     "figures from reports, workbooks and statement tables into a data file", OPT_DIR, importmodcmd},
};

// A writer streams one report at a time. A binary format is never written
// to a terminal.
struct Format {
    const char* name;
    const RepStream* stream;
    bool binary;
};

const Format formats[] = {
    {"text", &textstream, false}, {"csv", &csvstream, false},     {"json", &jsonstream, false},
    {"html", &htmlstream, false}, {"xlsx", &xlsxmodstream, true},
};

const char ABOUT[] =
    "KORVANTA 2.0 analyses a business's financial statements: a balance sheet\n"
    "and an income statement for up to three periods, seventeen financial\n"
    "ratios and a five-year sustainable-growth projection. Without a command\n"
    "it runs full-screen in a terminal of at least 80 x 25, driven from the\n"
    "keyboard; the commands read its data files and write what the screens\n"
    "show, for scripts, spreadsheets and printed reports.\n";

const char KEYS[] =
    "Keys: cursor keys, Tab and Enter move and choose; F1 help; F2 undo;\n"
    "F10 leaves a menu (from the menu bar: ends the program); Alt-X ends the\n"
    "program; Alt-P prints the screen; Ctrl-J is Ctrl-Enter. Where Alt does\n"
    "not reach the program, set ESCDELAY=1000 and type Esc, then the letter.\n"
    "A figure is read as a plain number: one left with a text that is not\n"
    "read whole keeps it, and the message line says what it reads as\n"
    "(\"10,000 reads as 10\"); a minus sign or dash typed is its minus. A new\n"
    "file's name that exists asks \"File exists. Replace it? (Y/N)\" first.\n"
    "\n"
    "Data files are kept in the current directory (or DIR): NNNN61 for\n"
    "statements and NNNN62 for growth inputs, NNNN being the four-character\n"
    "name typed; NAME and GNAME are such names (acme reads ACME61) or paths\n"
    "to any file. A file of the other kind, or over 16 KB, is refused.\n"
    "Alt-P appends to the file named by KORVANTA_PRINTER (default\n"
    "korvanta.prn). Only import writes a data file or a history, and replaces\n"
    "a data file only with --replace.\n"
    "\n"
    "-o FILE follows links; the file they lead to is replaced whole, keeping\n"
    "its mode and owner, only once the whole output is written, and a run cut\n"
    "off leaves nothing behind; a pipe, terminal or device, or the file that\n"
    "standard output is open on, is written to as it is. An output that is\n"
    "one of the inputs, by any name, is refused.\n"
    "Without -f the format is FILE's: .txt, .csv, .json, .html or .htm, .xlsx\n"
    "(a -f that disagrees is refused). xlsx, being binary, needs -o and no\n"
    "terminal: -o - writes it to a pipe.\n";

const char FURTHER[] =
    "After the projection, report adds the further analysis per period:\n"
    "common-size statements (each balance-sheet line / total assets, each\n"
    "income line / sales); the change between periods (amount, and share of\n"
    "the size of the earlier figure); DuPont (net margin x asset turnover x\n"
    "equity multiplier = return on equity) and its five factors (tax burden\n"
    "EAT/EBT x interest burden EBT/EBIT x EBIT margin x asset turnover x\n"
    "equity multiplier); the cash conversion cycle (days in receivables +\n"
    "inventory x 365 / cost of goods sold - days in payables, so that no\n"
    "inventory counts 0 days); returns, turnovers and days on the average of\n"
    "the opening and closing balance (keys ending _avg); interest cover\n"
    "(EBIT / interest) beside times interest earned (EBT / interest); the\n"
    "debt ratio (all liabilities / assets) and equity ratio (equity /\n"
    "assets); and Altman's Z'' score (6.56 X1 + 3.26 X2 + 6.72 X3 + 1.05 X4)\n"
    "with its zone: safe above 2.6, grey 1.1 to 2.6, distress below 1.1.\n"
    "For each period with one before it, a statement of cash flows derived\n"
    "from the changes in the balances: operating (earnings after taxes + the\n"
    "change in accumulated depreciation - the rise in current assets but cash\n"
    "and securities + the rise in current liabilities but debt), investing\n"
    "(- the rise in gross property, other non-current assets and securities),\n"
    "financing (the rise in debt, other long-term liabilities and common\n"
    "stock - dividends) and other changes, which add up to the change in\n"
    "cash; with free cash flow, EBITDA and their ratios. Piotroski's\n"
    "F-score (nine signals, 1 or 0, n/a without the period a signal needs;\n"
    "\"6 of 6\" says how many it counts) and Beneish's M-score (eight indexes;\n"
    "above -1.78 a likely manipulator; it needs three periods).\n"
    "A figure whose divisor is zero or an inf total, or whose period is not\n"
    "in the file, is undefined: n/a in text and HTML, null in JSON, an empty\n"
    "cell in CSV and the workbook; never 0, and never a negative zero.\n"
    "compare sets one period of many files side by side, with median,\n"
    "quartiles and ranks: 1 the best where a figure has a direction (higher\n"
    "or lower is better), the largest where it has none.\n"
    "Your own figures follow, from -F FILE or figures.toml of the data\n"
    "directory: one a line, key = { label = \"...\", formula = \"...\", unit =\n"
    "\"times\", direction = \"higher\" }, the formula over the keys of the lines,\n"
    "totals, ratios and further figures, e.g. (cash+marksec)/accountpay.\n";

const char HISTORY[] =
    "A company's history: import keeps the periods older than the data file's\n"
    "three in NNNN61.history beside it (the newest three stay in the data\n"
    "file; a newer year imported with --replace moves the oldest into the\n"
    "history). trend reports every period, oldest first, by its label: the\n"
    "statements, totals, ratios and further figures of report, the change\n"
    "from the period before, CAGR over the span, 3 and 5 years (cagr, cagr3,\n"
    "cagr5; n/a where a start or end is 0 or of the other sign), and for\n"
    "quarters or months a TTM column: the last year's flows summed with the\n"
    "latest balances. trend -m merges one company's files by label, refusing\n"
    "a period given other figures; trend writes every format.\n"
    "compare -p LABEL takes each file's period of that label.\n";

const char EXAMPLES[] =
    "Examples:\n"
    "  korvanta report acme                     the report as the screens show it\n"
    "  korvanta report acme beta -f csv -o all.csv\n"
    "  korvanta report acme -g plan -f xlsx -o acme.xlsx\n"
    "  korvanta -C clients/acme check acme      exit 1 when something is found\n"
    "  korvanta -C clients compare . -f html -o peers.html\n"
    "  korvanta trend acme -f csv -o acme-history.csv\n"
    "  korvanta compare acme beta -p 2022\n";

const Command* findcmd(const char* name) {
    for (const Command& c : commands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

void usage(FILE* f) {
    std::fprintf(f, "Usage: korvanta [-C DIR]\n");
    for (const Command& c : commands) std::fprintf(f, "       korvanta [-C DIR] %s %s\n", c.name, c.args);
    std::fprintf(f, "       korvanta -h | --help | -V | --version\n\n%s\nCommands:\n", ABOUT);
    for (const Command& c : commands) std::fprintf(f, "  %-8s %s\n", c.name, c.help);
    std::fprintf(f, "\nOptions:\n");
    for (const Opt& o : opts) {
        std::string left = std::string("-") + (char)o.shrt + ", --" + o.lng + (o.arg ? std::string(" ") + o.arg : "");
        std::fprintf(f, "  %-22s %s\n", left.c_str(), o.help);
    }
    std::fprintf(f, "  %-22s %s\n", "--", "ends any command's options: a path after it may start with -");
    importmodhelp(f);
    std::fprintf(f, "\nFormats of report and compare:");
    for (const Format& m : formats) std::fprintf(f, " %s", m.name);
    std::fprintf(f, "\n\n%s\n%s\n%s\n%s\n%s", FURTHER, HISTORY, EXAMPLES, EXITS, KEYS);
}

// One line for a wrong command line; the whole usage is one option away.
int wrong(const std::string& what) {
    std::fprintf(stderr, "korvanta: %s; see 'korvanta --help'\n", systext(what).c_str());
    return EXIT_USAGE;
}

int enterdir(const char* dir) {
    if (chdir(dir) == 0) return 0;
    std::fprintf(stderr, "korvanta: %s: %s\n", systext(dir).c_str(), std::strerror(errno));
    return EXIT_DIR;
}

// ------------------------------------------------------------ output

bool datafilename(const std::string& path) {
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return base.size() == 6 && (base.compare(4, 2, "61") == 0 || base.compare(4, 2, "62") == 0);
}

bool samefile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The output: standard output; a pipe, terminal or device written to as it
// is; or a regular file (or none yet) replaced whole in its own directory,
// links followed to it. Dropped unless closed with keep.
struct Output {
    std::string target;  // as given; "" for standard output
    FILE* f = stdout;
    int dir = -1;  // the replaced file's directory
    Replacement rep;
    ~Output() {
        if (f && f != stdout) std::fclose(f);
        if (rep.fd >= 0) {
            scratch_drop(rep.tmp.c_str());
            replace_abort(rep);
        }
        if (dir >= 0) close(dir);
    }
};

int outfail(const std::string& path, const char* why) {
    std::fprintf(stderr, "korvanta: %s: %s\n", systext(path).c_str(), why);
    return EXIT_OUTPUT;
}

// The name a link leads to, in the end: what a file written through it
// would be named.
std::string linkend(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char to[PATH_MAX];
        ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n < 0) break;
        to[n] = 0;
        size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? std::string(to) : path.substr(0, slash + 1) + to;
    }
    return path;
}

// Opens path (nullptr or "-": standard output) for the output, refusing a
// data file's name and any of the inputs, whatever its name.
int outopen(const char* path, const std::vector<std::string>& inputs, Output& o) {
    if (!path || std::strcmp(path, "-") == 0) return 0;
    if (!*path) return wrong("option '-o' needs a FILE");
    o.target = path;
    o.f = nullptr;
    if (datafilename(o.target)) return outfail(path, "a data file's name; the commands never write one");
    if (o.target.size() > 8 && o.target.compare(o.target.size() - 8, 8, ".history") == 0)
        return outfail(path, "a history's name; only import writes one");
    struct stat sb;
    bool exists = stat(path, &sb) == 0;
    if (!exists && errno != ENOENT) return outfail(path, std::strerror(errno));
    if (exists)
        for (const std::string& in : inputs) {
            struct stat ib;
            if (stat(in.c_str(), &ib) == 0 && samefile(sb, ib))
                return outfail(path,
                               ("the same file as the input " + systext(in) + "; an input is never written").c_str());
        }
    if (exists && !S_ISREG(sb.st_mode)) {
        o.f = std::fopen(path, "w");
        return o.f ? 0 : outfail(path, std::strerror(errno));
    }
    // The file standard output or error is open on (/dev/stdout, say) is
    // written through that descriptor, so that >> still appends.
    for (int fd : {1, 2}) {
        struct stat held;
        if (!exists || fstat(fd, &held) != 0 || !samefile(sb, held)) continue;
        int dupe = fd == 1 ? -1 : dup(fd);
        o.f = fd == 1 ? stdout : dupe < 0 ? nullptr : fdopen(dupe, "w");
        if (!o.f && dupe >= 0) close(dupe);
        return o.f ? 0 : outfail(path, std::strerror(errno));
    }

    // The file replaced is the one the name leads to, in that file's directory.
    std::string end = linkend(path);
    size_t slash = end.rfind('/');
    std::string dirname = slash == std::string::npos ? "." : slash == 0 ? "/" : end.substr(0, slash);
    std::string base = slash == std::string::npos ? end : end.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return outfail(path, std::strerror(EISDIR));
    if (datafilename(base)) return outfail(path, ("leads to " + systext(end) + ", a data file's name").c_str());
    o.dir = open(dirname.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (o.dir < 0) return outfail(path, std::strerror(errno));
    struct stat old;
    bool keep = fstatat(o.dir, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // A name the system gives to a file of no directory (an open file of
    // /proc): written to as it is.
    if (exists && (!keep || !samefile(old, sb))) {
        o.f = std::fopen(path, "w");
        return o.f ? 0 : outfail(path, std::strerror(errno));
    }
    if (keep && (!(old.st_mode & S_IWUSR) || faccessat(o.dir, base.c_str(), W_OK, AT_EACCESS) != 0))
        return outfail(path, "the file is write-protected");
    if (!replace_begin(o.rep, o.dir, base.c_str(), keep ? &old : nullptr)) return outfail(path, std::strerror(errno));
    if (!o.rep.tmp.empty()) scratch_keepat(o.dir, o.rep.tmp.c_str());
    int fd = dup(o.rep.fd);
    o.f = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!o.f) {
        int err = errno;
        if (fd >= 0) close(fd);
        return outfail(path, std::strerror(err));
    }
    return 0;
}

// Finishes the output; keep false (or a failed write) leaves FILE as it was.
int outclose(Output& o, bool keep) {
    bool bad = std::fflush(o.f) != 0 || std::ferror(o.f);
    int err = errno;
    if (o.f != stdout && std::fclose(o.f) != 0 && !bad) bad = true, err = errno;
    o.f = nullptr;
    std::string shown = o.target.empty() ? "standard output" : o.target;
    if (o.rep.fd < 0) return bad ? outfail(shown, std::strerror(err)) : 0;
    if (bad || !keep) {
        scratch_drop(o.rep.tmp.c_str());
        replace_abort(o.rep);
        return bad ? outfail(shown, std::strerror(err)) : 0;
    }
    // Held back while the file gets a name, so that a signal cannot strand it.
    scratch_hold(true);
    scratch_drop(o.rep.tmp.c_str());
    bool done = replace_commit(o.rep) == REPLACED;
    err = errno;
    scratch_hold(false);
    return done ? 0 : outfail(shown, std::strerror(err));
}

// ------------------------------------------------------------ commands

// The format a name of the output asks for by its extension, or nullptr.
const char* formatof(const char* output) {
    static const char* const exts[][2] = {{".txt", "text"},  {".csv", "csv"},  {".json", "json"},
                                          {".html", "html"}, {".htm", "html"}, {".xlsx", "xlsx"}};
    std::string n = output ? output : "";
    n = n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    for (const auto& e : exts)
        if (n.size() > std::strlen(e[0]) && n.compare(n.size() - std::strlen(e[0]), std::string::npos, e[0]) == 0)
            return e[1];
    return nullptr;
}

int cmdreport(const Args& a) {
    const char* named = formatof(a.output);
    const char* want = a.format ? a.format : named ? named : "text";
    const Format* fmt = nullptr;
    for (const Format& m : formats)
        if (std::strcmp(m.name, want) == 0) fmt = &m;
    if (!fmt) return wrong(std::string("unknown format '") + want + "' (text, csv, json, html or xlsx)");
    if (named && std::strcmp(named, fmt->name) != 0)
        return wrong(std::string("-f ") + fmt->name + ", but -o " + a.output + " is named for " + named);
    if (a.names.empty()) return wrong("report: no NAME given");
    std::string own;
    if (!loadfigures(a.figures, own)) {
        std::fprintf(stderr, "korvanta: %s\n", own.c_str());
        return EXIT_USAGE;
    }
    if (fmt->binary && !a.output)
        return wrong(std::string("format ") + fmt->name + " needs -o FILE (or -o - for a pipe)");
    if (fmt->stream == &xlsxmodstream && !xlsxready()) return EXIT_NOMODULE;
    std::string date, why;
    if (fmt->stream == &htmlstream && !rundate(date, why)) {
        std::fprintf(stderr, "korvanta: %s\n", why.c_str());
        return EXIT_USAGE;
    }
    std::vector<std::string> inputs;
    for (const char* n : a.names) inputs.push_back(inputpath(n, false));
    if (a.growth) inputs.push_back(inputpath(a.growth, true));
    Output o;
    int code = outopen(a.output, inputs, o);
    if (code) return code;
    if (fmt->binary && isatty(fileno(o.f)))
        return wrong(std::string("format ") + fmt->name + " is not written to a terminal");
    // An allocation that fails ends the run from cli(), the output dropped.
    int failed = 0, done = 0, bad = 0;
    Report r;
    bad |= fmt->stream->begin(o.f);
    for (const char* n : a.names) {
        if (!buildreport(n, a.growth, r, why)) {
            std::fprintf(stderr, "korvanta: %s\n", why.c_str());
            ++failed;
            continue;
        }
        bad |= fmt->stream->one(r, done, o.f);
        ++done;
    }
    bad |= fmt->stream->end(o.f, done);
    code = outclose(o, done > 0 && !bad);
    if (bad && !code) {
        std::string reason = fmt->stream == &xlsxmodstream ? xlsxmodwhy() : "";
        std::fprintf(stderr, "korvanta: %s: the report could not be written%s\n",
                     a.output ? systext(a.output).c_str() : "standard output",
                     reason.empty() ? "" : (": " + reason).c_str());
        code = EXIT_OUTPUT;
    }
    if (code) return code;
    return failed ? EXIT_FILE : 0;
}

// A text the amount reading does not take whole: what it is read as.
bool partread(const std::string& text, float* v) {
    const char* end;
    *v = tofloat(amountat(text.c_str(), &end));
    while (*end == ' ') ++end;
    return *end != 0 && trimmed(text) != "";
}

int cmdcheck(const Args& a) {
    if (a.names.empty()) return wrong("check: no NAME given");
    std::vector<std::string> inputs;
    for (const char* n : a.names) inputs.push_back(inputpath(n, false));
    Output o;
    int code = outopen(a.output, inputs, o);
    if (code) return code;
    int failed = 0, found = 0;
    Report r;
    std::string why;
    for (const char* n : a.names) {
        if (!buildreport(n, nullptr, r, why)) {
            std::fprintf(stderr, "korvanta: %s\n", why.c_str());
            ++failed;
            continue;
        }
        std::string shown = systext(r.path);
        const char* f = shown.c_str();
        float v;
        for (const RepLine& l : r.lines) {
            if (l.item < 0) continue;
            for (int t = 0; t < r.periods; ++t)
                if (partread(l.text[t], &v)) {
                    std::fprintf(o.f, "%s: %s row %d \"%s\", %s: \"%s\" is read as %s\n", f, screenname[l.screen],
                                 l.row, l.label, periodname[t], screentext(l.text[t]).c_str(), numtext(v).c_str());
                    ++found;
                }
        }
        const std::string* rate[2] = {&r.sint, &r.lint};
        for (int k = 0; k < 2; ++k)
            if (partread(*rate[k], &v)) {
                std::fprintf(o.f, "%s: %s row %d \"%s\": \"%s\" is read as %s\n", f, screenname[2], stmthead[4 + k].row,
                             trimmed(stmthead[4 + k].text).c_str(), screentext(*rate[k]).c_str(), numtext(v).c_str());
                ++found;
            }
        for (int t = 0; t < r.periods; ++t) {
            Balance b = balance(t);
            if (b.balanced) {
                std::fprintf(o.f, "%s: %s: balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = %s\n", f,
                             periodname[t], b.assets.c_str());
                continue;
            }
            std::fprintf(o.f,
                         "%s: %s: not balanced, TOTAL ASSETS %s, TOTAL LIABILITIES AND EQUITY %s, "
                         "difference %s\n",
                         f, periodname[t], b.assets.c_str(), b.liabeq.c_str(), b.diff.c_str());
            ++found;
        }
    }
    code = outclose(o, true);
    if (code) return code;
    if (failed) return EXIT_FILE;
    return found ? EXIT_FOUND : 0;
}

int cmdlist(const Args& a) {
    if (a.names.size() > 1) return wrong("list: one DIR at most");
    std::string dir = a.names.empty() ? "." : a.names[0];
    DIR* d = opendir(dir.c_str());
    if (!d && errno == ENOMEM) throw std::bad_alloc();
    if (!d) {
        int err = errno;
        std::fprintf(stderr, "korvanta: %s: %s\n", systext(dir).c_str(), std::strerror(err));
        return EXIT_FILE;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        std::string up = n;
        strup(up.data());
        if (datafilename(n) && up == n && fileok(n.c_str())) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> inputs;
    for (const std::string& n : names) inputs.push_back(dir + "/" + n);
    Output o;
    int code = outopen(a.output, inputs, o);
    if (code) return code;
    if (names.empty())
        std::fprintf(stderr, "korvanta: %s: no data file (NNNN61 or NNNN62) in it\n", systext(dir).c_str());
    for (const std::string& n : names) {
        std::string path = dir + "/" + n, shown, why;
        bool growth = n.compare(4, 2, "62") == 0;
        app_reset();
        std::string what;
        if (!readfile(path.c_str(), growth, shown, why)) {
            what = why.substr(why.find(": ") + 2);
        } else if (!growth) {
            int p = repof(re);
            what = std::to_string(p) + (p == 1 ? " period, " : " periods, ") + kindname(report[0]);
        }
        struct stat sb;
        char when[32] = "";
        long long size = 0;
        if (stat(path.c_str(), &sb) == 0) {
            size = (long long)sb.st_size;
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&sb.st_mtime));
        }
        std::fprintf(o.f, "%-4s  %-10s  %-30s  %8lld  %s\n", n.substr(0, 4).c_str(), growth ? "growth" : "statements",
                     what.c_str(), size, when);
    }
    return outclose(o, true);
}

int cmdcompare(const Args& a) {
    static const struct {
        const char* name;
        int (*write)(const Peers&, FILE*);
        bool binary;
    } writers[] = {{"text", peertext, false},
                   {"csv", peercsv, false},
                   {"json", peerjson, false},
                   {"html", peerhtml, false},
                   {"xlsx", peerxlsxmod, true}};
    const char* named = formatof(a.output);
    const char* want = a.format ? a.format : named ? named : "text";
    const auto* w = std::find_if(std::begin(writers), std::end(writers),
                                 [&](const auto& x) { return std::strcmp(x.name, want) == 0; });
    if (w == std::end(writers))
        return wrong(std::string("unknown format '") + want + "' (text, csv, json, html or xlsx)");
    if (named && std::strcmp(named, w->name) != 0)
        return wrong(std::string("-f ") + w->name + ", but -o " + a.output + " is named for " + named);
    // A period is 1 to 3, or a label of the files' periods and histories.
    bool bylabel = std::strlen(a.period) != 1 || !std::isdigit((unsigned char)a.period[0]);
    if (!bylabel && (a.period[0] < '1' || a.period[0] > '3'))
        return wrong(std::string("period '") + a.period + "' (1, 2 or 3)");
    if (bylabel && !histlabelok(a.period)) return wrong(std::string("period '") + a.period + "' (1, 2, 3 or a LABEL)");
    if (a.names.empty()) return wrong("compare: no NAME given");
    std::string own;
    if (!loadfigures(a.figures, own)) {
        std::fprintf(stderr, "korvanta: %s\n", own.c_str());
        return EXIT_USAGE;
    }
    if (w->binary && !a.output) return wrong(std::string("format ") + w->name + " needs -o FILE (or -o - for a pipe)");
    if (w->write == peerxlsxmod && !xlsxready()) return EXIT_NOMODULE;
    int failed = 0;
    Peers peers;
    if (bylabel) peerlabel(peers, a.period);
    else peerstart(peers, a.period[0] - '1');
    std::string why;
    for (const char* n : a.names) {
        std::vector<std::string> files;
        if (!peernames(n, files, why)) {
            std::fprintf(stderr, "korvanta: %s\n", why.c_str());
            ++failed;
            continue;
        }
        for (const std::string& f : files)
            if (!peeradd(peers, f.c_str(), why)) {
                std::fprintf(stderr, "korvanta: %s\n", why.c_str());
                ++failed;
            }
    }
    if (w->write == peerxlsxmod && peers.names.size() > PEERBOOK_MOST) {
        std::fprintf(stderr, "korvanta: a workbook compares at most %zu files, not %zu; csv and json hold any number\n",
                     PEERBOOK_MOST, peers.names.size());
        return EXIT_OUTPUT;
    }
    std::vector<std::string> inputs;
    for (const std::string& n : peers.names) inputs.push_back(inputpath(n.c_str(), false));
    Output o;
    int code = outopen(a.output, inputs, o);
    if (code) return code;
    if (w->binary && isatty(fileno(o.f)))
        return wrong(std::string("format ") + w->name + " is not written to a terminal");
    bool done = !peers.names.empty();
    bool bad = done && w->write(peers, o.f) != 0;
    code = outclose(o, done && !bad);
    if (bad && !code) {
        std::string reason = w->write == peerxlsxmod ? xlsxmodwhy() : "";
        std::fprintf(stderr, "korvanta: %s: the comparison could not be written%s\n",
                     a.output ? systext(a.output).c_str() : "standard output",
                     reason.empty() ? "" : (": " + systext(reason)).c_str());
        code = EXIT_OUTPUT;
    }
    if (code) return code;
    return failed ? EXIT_FILE : 0;
}

int cmdtrend(const Args& a) {
    static const struct {
        const char* name;
        const TrendStream* stream;
    } writers[] = {{"text", &trendtext},
                   {"csv", &trendcsv},
                   {"json", &trendjson},
                   {"html", &trendhtml},
                   {"xlsx", nullptr}};  // a document: every trend first
    const char* named = formatof(a.output);
    const char* want = a.format ? a.format : named ? named : "text";
    const auto* w = std::find_if(std::begin(writers), std::end(writers),
                                 [&](const auto& x) { return std::strcmp(x.name, want) == 0; });
    if (w == std::end(writers))
        return wrong(std::string("trend: unknown format '") + want + "' (text, csv, json, html or xlsx)");
    if (named && std::strcmp(named, w->name) != 0)
        return wrong(std::string("-f ") + w->name + ", but -o " + a.output + " is named for " + named);
    if (a.names.empty()) return wrong("trend: no NAME given");
    bool book = !w->stream;
    if (book && !a.output) return wrong("format xlsx needs -o FILE (or -o - for a pipe)");
    if (book && !a.merge && a.names.size() > TRENDBOOK_MOST) {
        std::fprintf(stderr,
                     "korvanta: a workbook holds at most %zu companies, not %zu; csv and json hold any number\n",
                     TRENDBOOK_MOST, a.names.size());
        return EXIT_OUTPUT;
    }
    std::vector<std::string> inputs;
    for (const char* n : a.names) {
        inputs.push_back(inputpath(n, false));
        inputs.push_back(histpath(inputs.back()));
    }
    Output o;
    int code = outopen(a.output, inputs, o);
    if (code) return code;
    if (book && isatty(fileno(o.f))) return wrong("format xlsx is not written to a terminal");
    int failed = 0, done = 0, bad = book ? 0 : w->stream->begin(o.f);
    std::string why;
    Company c, more;
    Trend t;
    std::vector<Trend> trends;
    for (const char* n : a.names) {
        bool first = !a.merge || n == a.names[0];
        if (!loadcompany(n, first ? c : more, why) || (!first && !mergecompany(c, more, why))) {
            std::fprintf(stderr, "korvanta: %s\n", why.c_str());
            ++failed;
            if (a.merge) break;
            continue;
        }
        if (a.merge && n != a.names.back()) continue;
        buildtrend(c, t);
        if (book) trends.push_back(t), ++done;
        else bad |= w->stream->one(t, done++, o.f);
    }
    if (book) bad |= done ? trendxlsxmod(trends, o.f) : 0;
    else bad |= w->stream->end(o.f, done);
    // A merge refused writes nothing: its periods are not the company's.
    code = outclose(o, done > 0 && !bad && !(a.merge && failed));
    if (bad && !code) {
        std::fprintf(stderr, "korvanta: %s: the trend could not be written\n",
                     a.output ? systext(a.output).c_str() : "standard output");
        code = EXIT_OUTPUT;
    }
    if (code) return code;
    return failed ? EXIT_FILE : 0;
}

}  // namespace

// ------------------------------------------------------------ entry

namespace {

int commandline(int argc, char** argv) {
    if (argc <= 1) return -1;
    std::vector<option> lo;
    std::string so = "+:";
    for (const Opt& o : opts) {
        lo.push_back({o.lng, o.arg ? required_argument : no_argument, nullptr, o.shrt});
        so += (char)o.shrt;
        if (o.arg) so += ':';
    }
    lo.push_back({nullptr, 0, nullptr, 0});

    // Options before the command; a command's own options may follow it.
    auto parse = [&](int n, char** v, unsigned allowed, Args* a, bool* stop) -> int {
        optind = 0;
        opterr = 0;
        std::string s = a ? so.substr(1) : so;  // a command's options may follow its names
        int c;
        while ((c = getopt_long(n, v, s.c_str(), lo.data(), nullptr)) != -1) {
            const Opt* o = nullptr;
            for (const Opt& x : opts)
                if (x.shrt == c) o = &x;
            if (c == '?' || c == ':' || !o) {
                std::string opt = optopt ? std::string("-") + (char)optopt : std::string(v[optind - 1]);
                if (c == ':') return wrong("option '" + opt + "' needs an argument");
                return wrong("unknown option '" + opt + "'");
            }
            if (o->bit && !(o->bit & allowed))
                return wrong(std::string("option '--") + o->lng +
                             (a ? "' is not for this command" : "' goes after the command"));
            switch (c) {
            case 'h':
                usage(stdout);
                *stop = true;
                return 0;
            case 'V':
                std::printf("korvanta %s\n", KV_VERSION);
                *stop = true;
                return 0;
            case 'C':
                if (int e = enterdir(optarg)) return e;
                break;
            case 'g': a->growth = optarg; break;
            case 'f': a->format = optarg; break;
            case 'o': a->output = optarg; break;
            case 'p': a->period = optarg; break;
            case 'F': a->figures = optarg; break;
            case 'm': a->merge = true; break;
            }
        }
        if (a)
            for (int i = optind; i < n; ++i) a->names.push_back(v[i]);
        return 0;
    };

    bool stop = false;
    if (int e = parse(argc, argv, OPT_DIR, nullptr, &stop)) return e;
    if (stop) return 0;
    int first = optind;
    if (first >= argc) return -1;
    const Command* cmd = findcmd(argv[first]);
    if (!cmd) return wrong(std::string("unknown command '") + argv[first] + "'");
    if (cmd->own) {
        int e = cmd->own(argc - first, argv + first);
        if (e == IMPORT_HELP) usage(stdout);
        return e == IMPORT_HELP ? 0 : e;
    }
    Args a;
    if (int e = parse(argc - first, argv + first, cmd->opts, &a, &stop)) return e;
    if (stop) return 0;
    return cmd->run(a);
}

}  // namespace

int cli(int argc, char** argv) {
    // Whatever runs short, the output's temporary file goes with the unwinding.
    try {
        return commandline(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvanta: out of memory\n");
        return EXIT_OUTPUT;
    }
}
