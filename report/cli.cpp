// The command line: the options, the commands that read the data files
// without the screens (report, check, list), and --help made from their
// tables.
#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "report/cli.h"
#include "report/compare.h"
#include "report/report.h"
#include "report/scratch.h"

namespace {

// ------------------------------------------------------------ tables

struct Args {
    std::vector<const char*> names;  // into argv
    const char* growth = nullptr;
    const char* format = "text";
    const char* output = nullptr;
    const char* period = "1";
};

using Run = int (*)(const Args&);

struct Command {
    const char* name;
    Run run;
    const char* args;  // after the name, for the usage lines
    const char* help;
    unsigned opts;  // the options it takes (bits of OPT_*)
};

enum { OPT_DIR = 1, OPT_GROWTH = 2, OPT_FORMAT = 4, OPT_OUTPUT = 8, OPT_PERIOD = 16 };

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
    {"format", 'f', "FORMAT", OPT_FORMAT, "text (the default), csv, json, html or xlsx"},
    {"period", 'p', "1|2|3", OPT_PERIOD, "compare: the period (1 the present year, the default)"},
    {"output", 'o', "FILE", OPT_OUTPUT, "write to FILE (a file is replaced whole)"},
    {"help", 'h', nullptr, 0, "show this text and exit"},
    {"version", 'V', nullptr, 0, "show the version and exit"},
};

int cmdreport(const Args& a);
int cmdcheck(const Args& a);
int cmdlist(const Args& a);
int cmdcompare(const Args& a);

const Command commands[] = {
    {"report", cmdreport, "NAME... [-g GNAME] [-f FORMAT] [-o FILE]",
     "each data file's statements, totals, 17 ratios and growth projection",
     OPT_DIR | OPT_GROWTH | OPT_FORMAT | OPT_OUTPUT},
    {"check", cmdcheck, "NAME... [-o FILE]", "figures not read whole, and whether each period balances",
     OPT_DIR | OPT_OUTPUT},
    {"compare", cmdcompare, "NAME... [-p 1|2|3] [-f FORMAT] [-o FILE]",
     "one period of many files side by side, with median, quartiles, ranks",
     OPT_DIR | OPT_FORMAT | OPT_OUTPUT | OPT_PERIOD},
    {"list", cmdlist, "[DIR] [-o FILE]", "the data files of DIR (default: the current directory)",
     OPT_DIR | OPT_OUTPUT},
};

// A writer streams one report at a time; a format without a stream (a
// document that must see every report first) gets them all at once. A
// binary format is never written to standard output, which may be a terminal.
struct Format {
    const char* name;
    const RepStream* stream;
    int (*whole)(const std::vector<Report>&, FILE*);
    bool binary;
};

const Format formats[] = {
    {"text", &textstream, nullptr, false}, {"csv", &csvstream, nullptr, false},  {"json", &jsonstream, nullptr, false},
    {"html", &htmlstream, nullptr, false}, {"xlsx", &xlsxstream, nullptr, true},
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
    "\n"
    "Data files are kept in the current directory (or DIR): NNNN61 for\n"
    "statements and NNNN62 for growth inputs, NNNN being the four-character\n"
    "name typed; NAME and GNAME are such names (acme reads ACME61) or paths\n"
    "to a data file. Alt-P appends to the file named by KORVANTA_PRINTER\n"
    "(default korvanta.prn). The commands never write a data file.\n"
    "\n"
    "-o FILE replaces a file only once the whole output is written; a device\n"
    "or a pipe is written to as it is. xlsx, being binary, needs -o.\n";

const char FURTHER[] =
    "After the projection, report adds the further analysis per period:\n"
    "common-size statements (each balance-sheet line / total assets, each\n"
    "income line / sales); the change between periods (amount, and share of\n"
    "the size of the earlier figure); DuPont (net margin x asset turnover x\n"
    "equity multiplier = return on equity); the cash conversion cycle (days\n"
    "in receivables + days in inventory - days in payables); interest cover\n"
    "(EBIT / interest) beside times interest earned (EBT / interest); the\n"
    "debt ratio (all liabilities / assets) and equity ratio (equity /\n"
    "assets); and Altman's Z'' score (6.56 X1 + 3.26 X2 + 6.72 X3 + 1.05 X4)\n"
    "with its zone: safe above 2.6, grey 1.1 to 2.6, distress below 1.1. A\n"
    "figure whose divisor is zero, or whose period is not in the file, is\n"
    "undefined: n/a in text and HTML, null in JSON, an empty cell in CSV and\n"
    "the workbook; never 0. compare sets one period of many files side by\n"
    "side, with median, quartiles and ranks (1 the largest).\n";

const char EXAMPLES[] =
    "Examples:\n"
    "  korvanta report acme                     the report as the screens show it\n"
    "  korvanta report acme beta -f csv -o all.csv\n"
    "  korvanta report acme -g plan -f xlsx -o acme.xlsx\n"
    "  korvanta -C clients/acme check acme      exit 1 when something is found\n"
    "  korvanta -C clients compare . -f html -o peers.html\n";

const char EXITS[] =
    "Exit codes of the commands: 0 done; 1 check found something; 2 a wrong\n"
    "option, command or format; 3 a file could not be read (the others are\n"
    "still reported); 4 the output could not be written; 5 DIR of -C cannot\n"
    "be used; 127 the commands' program korvanta-cli is missing. The\n"
    "interactive program: 0 normal end; 1 end of input; 128+n ended by\n"
    "signal n; 200 internal error; 202 no usable terminal; 203 too little\n"
    "memory at start; 204 an allocation failed.\n";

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
    std::fprintf(f, "\nFormats of report and compare:");
    for (const Format& m : formats) std::fprintf(f, " %s", m.name);
    std::fprintf(f, "\n\n%s\n%s\n%s\n%s", FURTHER, EXAMPLES, EXITS, KEYS);
}

// One line for a wrong command line; the whole usage is one option away.
int wrong(const std::string& what) {
    std::fprintf(stderr, "korvanta: %s; see 'korvanta --help'\n", what.c_str());
    return EXIT_USAGE;
}

int enterdir(const char* dir) {
    if (chdir(dir) == 0) return 0;
    std::fprintf(stderr, "korvanta: %s: %s\n", dir, std::strerror(errno));
    return EXIT_DIR;
}

// ------------------------------------------------------------ output

// The output: standard output, or a temporary file beside FILE that is
// renamed over it once everything is written.
struct Output {
    std::string target, tmp;
    FILE* f = stdout;
};

bool datafilename(const std::string& path) {
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return base.size() == 6 && (base.compare(4, 2, "61") == 0 || base.compare(4, 2, "62") == 0);
}

int outopen(const char* path, Output& o) {
    if (!path) return 0;
    o.target = path;
    if (datafilename(o.target)) {
        std::fprintf(stderr, "korvanta: %s: a data file's name; the commands never write one\n", path);
        return EXIT_OUTPUT;
    }
    // A device or a pipe is written to as it is; only a file is replaced.
    struct stat sb;
    if (stat(path, &sb) == 0 && !S_ISREG(sb.st_mode)) {
        o.f = std::fopen(path, "w");
        if (!o.f) {
            std::fprintf(stderr, "korvanta: %s: %s\n", path, std::strerror(errno));
            return EXIT_OUTPUT;
        }
        return 0;
    }
    size_t slash = o.target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : o.target.substr(0, slash + 1);
    o.tmp = dir + ".korvanta-XXXXXX";
    int fd = mkstemp(o.tmp.data());
    if (fd >= 0) scratch_keep(o.tmp.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "korvanta: %s: %s\n", path, std::strerror(errno));
        return EXIT_OUTPUT;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    o.f = fdopen(fd, "w");
    if (!o.f) {
        close(fd);
        unlink(o.tmp.c_str());
        scratch_drop(o.tmp.c_str());
        std::fprintf(stderr, "korvanta: %s: %s\n", path, std::strerror(errno));
        return EXIT_OUTPUT;
    }
    return 0;
}

// Finishes the output; keep false (or a failed write) leaves FILE as it was.
int outclose(Output& o, bool keep) {
    bool bad = std::fflush(o.f) != 0 || std::ferror(o.f);
    int err = errno;
    if (o.tmp.empty()) {
        if (o.f != stdout && std::fclose(o.f) != 0 && !bad) bad = true, err = errno;
        if (bad)
            std::fprintf(stderr, "korvanta: %s: %s\n", o.target.empty() ? "standard output" : o.target.c_str(),
                         std::strerror(err));
        return bad ? EXIT_OUTPUT : 0;
    }
    if (!bad && fsync(fileno(o.f)) != 0) bad = true, err = errno;
    if (std::fclose(o.f) != 0 && !bad) bad = true, err = errno;
    if (!bad && keep && std::rename(o.tmp.c_str(), o.target.c_str()) != 0) bad = true, err = errno;
    if (bad || !keep) unlink(o.tmp.c_str());
    scratch_drop(o.tmp.c_str());
    if (bad) std::fprintf(stderr, "korvanta: %s: %s\n", o.target.c_str(), std::strerror(err));
    return bad ? EXIT_OUTPUT : 0;
}

// ------------------------------------------------------------ commands

int cmdreport(const Args& a) {
    const Format* fmt = nullptr;
    for (const Format& m : formats)
        if (std::strcmp(m.name, a.format) == 0) fmt = &m;
    if (!fmt) return wrong(std::string("unknown format '") + a.format + "' (text, csv, json, html or xlsx)");
    if (a.names.empty()) return wrong("report: no NAME given");
    std::string date, why;
    if (fmt->stream == &htmlstream && !rundate(date, why)) {
        std::fprintf(stderr, "korvanta: %s\n", why.c_str());
        return EXIT_USAGE;
    }
    Output o;
    int code = outopen(a.output, o);
    if (code) return code;
    if (fmt->binary && !a.output) {
        outclose(o, false);
        return wrong(std::string("format ") + fmt->name + " needs -o FILE");
    }
    int failed = 0, done = 0, bad = 0;
    try {
        std::vector<Report> all;
        Report r;
        if (fmt->stream) bad |= fmt->stream->begin(o.f);
        for (const char* n : a.names) {
            if (!buildreport(n, a.growth, r, why)) {
                std::fprintf(stderr, "korvanta: %s\n", why.c_str());
                ++failed;
                continue;
            }
            if (fmt->stream) bad |= fmt->stream->one(r, done, o.f);
            else all.push_back(r);
            ++done;
        }
        if (fmt->stream) bad |= fmt->stream->end(o.f, done);
        else if (done || !fmt->binary) bad |= fmt->whole(all, o.f);
    } catch (const std::bad_alloc&) {
        outclose(o, false);
        std::fprintf(stderr, "korvanta: out of memory\n");
        return EXIT_OUTPUT;
    }
    code = outclose(o, done > 0 && !bad);
    if (bad && !code) {
        std::fprintf(stderr, "korvanta: %s: the report could not be written\n",
                     a.output ? a.output : "standard output");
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
    Output o;
    int code = outopen(a.output, o);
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
        const RepLine &assets = repline(r, "totalas"), &liabeq = repline(r, "totliabeq");
        for (int t = 0; t < r.periods; ++t) {
            float as = assets.value[t], le = liabeq.value[t];
            if (as == le) {
                std::fprintf(o.f, "%s: %s: balanced, TOTAL ASSETS = TOTAL LIABILITIES AND EQUITY = %s\n", f,
                             periodname[t], numtext(as).c_str());
                continue;
            }
            std::fprintf(o.f,
                         "%s: %s: not balanced, TOTAL ASSETS %s, TOTAL LIABILITIES AND EQUITY %s, "
                         "difference %s\n",
                         f, periodname[t], numtext(as).c_str(), numtext(le).c_str(),
                         numtext(tofloat((long double)as - le)).c_str());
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
    if (!d) {
        std::fprintf(stderr, "korvanta: %s: %s\n", dir.c_str(), std::strerror(errno));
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
    Output o;
    int code = outopen(a.output, o);
    if (code) return code;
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
                   {"xlsx", peerxlsx, true}};
    const auto* w = std::find_if(std::begin(writers), std::end(writers),
                                 [&](const auto& x) { return std::strcmp(x.name, a.format) == 0; });
    if (w == std::end(writers))
        return wrong(std::string("unknown format '") + a.format + "' (text, csv, json, html or xlsx)");
    if (std::strlen(a.period) != 1 || a.period[0] < '1' || a.period[0] > '3')
        return wrong(std::string("period '") + a.period + "' (1, 2 or 3)");
    if (a.names.empty()) return wrong("compare: no NAME given");
    if (w->binary && !a.output) return wrong(std::string("format ") + w->name + " needs -o FILE");
    int failed = 0;
    Peers peers;
    peerstart(peers, a.period[0] - '1');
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
    Output o;
    int code = outopen(a.output, o);
    if (code) return code;
    bool done = !peers.names.empty();
    bool bad = done && w->write(peers, o.f) != 0;
    code = outclose(o, done && !bad);
    if (bad && !code) {
        std::fprintf(stderr, "korvanta: %s: the comparison could not be written\n",
                     a.output ? a.output : "standard output");
        code = EXIT_OUTPUT;
    }
    if (code) return code;
    return failed ? EXIT_FILE : 0;
}

}  // namespace

// ------------------------------------------------------------ entry

int cli(int argc, char** argv) {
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
    Args a;
    if (int e = parse(argc - first, argv + first, cmd->opts, &a, &stop)) return e;
    if (stop) return 0;
    return cmd->run(a);
}
