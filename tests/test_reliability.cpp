// The real program in a terminal under signals and faults: SIGTERM and
// SIGHUP in a field and around a save, a save that hits a file-size limit,
// data files that cannot be read as such, and random bytes for keys.
// Whatever happens, the terminal's modes are as they were and a data file
// is whole.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <regex>
#include <set>

#include "pane.h"

using tmuxpane::Pane;

namespace {

// A one-year financial file whose texts are all "0", cash "5".
std::string oldfile() {
    std::string s = "SAVE FILE \r\n1|A|5|";
    for (int i = 0; i < 28; ++i) s += "0|";
    return s + "\r\n";
}

// From the menu bar to the recall of a four-character name.
bool recall(const Pane& p, const std::string& name) {
    if (!tmuxpane::to_menu(p)) return false;
    p.type("f");
    p.keys({"Enter"});
    if (!p.shows("Recall Data from a (F)ile")) return false;
    p.keys({"Enter"});
    if (!p.shows("Enter File Name")) return false;
    p.type(name);
    return true;
}

// Recalls SAVE61 and takes the three statement screens to the save
// question, cash changed to 999.
bool to_save_question(const Pane& p) {
    if (!recall(p, "save") || !p.shows("Enter the number of years")) return false;
    p.keys({"Enter", "Enter"});
    if (!p.shows("ASSETS")) return false;
    p.type("999");
    p.keys(std::vector<std::string>(11, "Enter"));
    if (!p.shows("LIABILITIES")) return false;
    p.keys(std::vector<std::string>(10, "Enter"));
    if (!p.shows("Interest Expense")) return false;
    p.keys(std::vector<std::string>(11, "Enter"));
    return p.shows("Save to (C)urrent or (N)ew File or (D)isregard");
}

// The files in the pane's directory besides the script's own.
std::set<std::string> datafiles(const Pane& p) {
    std::set<std::string> v;
    for (auto& e : fs::directory_iterator(p.dir)) {
        std::string n = e.path().filename().string();
        if (n != "run.sh" && n.rfind("prog.", 0) != 0 && n.rfind("modes.", 0) != 0) v.insert(n);
    }
    return v;
}

const int SIGNALS[] = {SIGTERM, SIGHUP};

}  // namespace

TEST(Signals, InAFieldTheTerminalIsPutBack) {
    SKIP_WITHOUT_TMUX();
    for (int sig : SIGNALS) {
        SCOPED_TRACE(strsignal(sig));
        Pane p;
        spit(p.dir / "SAVE61", oldfile());
        ASSERT_TRUE(p.start("xterm-256color", {"KV_HOLD=5"}));
        ASSERT_TRUE(recall(p, "save") && p.shows("Enter the number of years"));
        p.keys({"Enter", "Enter"});
        ASSERT_TRUE(p.shows("ASSETS"));
        p.type("12");
        ASSERT_TRUE(p.shows("12      "));
        kill(p.pid, sig);
        EXPECT_EQ(p.status(), 128 + sig);
        EXPECT_TRUE(p.modes_kept());
        EXPECT_EQ(p.screen().find("ASSETS"), std::string::npos) << p.screen();
        // Said on the shell's screen: which signal, not a fault of the program.
        EXPECT_TRUE(p.shows("Program ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")"))
            << p.screen();
        EXPECT_EQ(p.err(), "");
        EXPECT_EQ(slurp(p.dir / "SAVE61"), oldfile());
        EXPECT_EQ(datafiles(p), std::set<std::string>{"SAVE61"});
    }
}

// A wrapper that runs the program and notes in prog.how how it ended
// ("exit n" or "signal n"), which the shell's 128 + n does not tell apart.
const std::vector<std::string> NOTES_THE_END = {
    "perl", "-e",
    "system @ARGV; $s = $?; open F, \">prog.how\"; print F $s & 127 ? \"signal \" . ($s & 127) : \"exit \" . ($s >> 8);"
    " close F; exit($s & 127 ? 128 + ($s & 127) : $s >> 8)"};

// Every ending signal, sent to the program at the menu bar: those that ask
// it to end exit with 128 + n, those that stand for a fault die of the
// signal; either way the terminal's modes are as they were and its normal
// screen is back. The programs run side by side.
TEST(Signals, EachEndingSignalPutsTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    int rc;
    run({"perl", "-e", "1"}, &rc);
    if (rc != 0) GTEST_SKIP() << "no perl here";
    const struct {
        int sig;
        bool fault;
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGUSR1, false},
                 {SIGALRM, false}, {SIGXCPU, true}, {SIGSEGV, true}};
    const size_t n = std::size(cases);
    std::vector<Pane> p(n);
    for (Pane& q : p) ASSERT_TRUE(q.start("xterm-256color", {}, NOTES_THE_END));
    for (size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(tmuxpane::to_menu(p[i]));
        kill(p[i].pid, cases[i].sig);
    }
    for (size_t i = 0; i < n; ++i) {
        int sig = cases[i].sig;
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EQ(p[i].status(), 128 + sig);
        std::string how = cases[i].fault ? "signal " + std::to_string(sig) : "exit " + std::to_string(128 + sig);
        EXPECT_EQ(slurp(p[i].dir / "prog.how"), how);
        EXPECT_TRUE(p[i].modes_kept());
        EXPECT_TRUE(p[i].normal_screen());
        EXPECT_EQ(p[i].screen().find("Financials"), std::string::npos) << p[i].screen();
        EXPECT_EQ(p[i].err(), "");
    }
}

// An interrupt asks the terminate question as Alt-X does, over the same
// screen: two runs with the same keys, one interrupted where the other has
// Alt-X, at the menu bar, in a field and at the question itself.
TEST(Signals, AnInterruptLooksAsAltXDoes) {
    SKIP_WITHOUT_TMUX();
    Pane p[2];
    for (Pane& q : p) ASSERT_TRUE(q.start("xterm-256color") && tmuxpane::to_menu(q));
    // A pane once it has stopped changing, the host's gauges masked.
    auto settled = [](const Pane& q) {
        std::string a = q.screen(true), b;
        for (int i = 0; i < 50 && a != b; ++i) {
            b = a;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            a = q.screen(true);
        }
        // A gauge may read 99 in one pane and 100 in the other.
        for (size_t i = 0; i < a.size() && a[i] != '\n'; ++i)
            if (a[i] >= '0' && a[i] <= '9') a[i] = '#';
        for (size_t i; (i = a.find("=###%")) != std::string::npos;) a.replace(i, 5, "= ##%");
        return a;
    };
    const std::string question = "Do you want to terminate? Y,N";
    // The screens with the question up and after it is answered with n.
    auto compare = [&](const char* place) {
        SCOPED_TRACE(place);
        std::string up[2], after[2];
        for (int k = 0; k < 2; ++k) {
            if (k == 0) kill(p[0].pid, SIGINT);
            else p[1].keys({"M-x"});
            ASSERT_TRUE(p[k].shows(question)) << p[k].screen();
            up[k] = settled(p[k]);
            p[k].type("n");
            wait_for([&] { return settled(p[k]) != up[k]; }, 1);  // at the question nothing changes
            after[k] = settled(p[k]);
        }
        EXPECT_EQ(up[0], up[1]);
        EXPECT_EQ(after[0], after[1]);
    };
    compare("menu bar");
    for (Pane& q : p) {
        q.type("f");
        q.keys({"Enter"});
        ASSERT_TRUE(q.shows("Recall Data from a (F)ile"));
        q.type("i");
        ASSERT_TRUE(q.shows("Enter the number of years"));
    }
    compare("field");
    for (Pane& q : p) {
        q.keys({"M-x"});
        ASSERT_TRUE(q.shows(question));
    }
    compare("terminate question");
    for (Pane& q : p) {
        q.type("y");
        EXPECT_EQ(q.status(), 0);
        EXPECT_TRUE(q.modes_kept());
    }
}

// strace can slow a system call down, so that a signal can be sent while
// the program is inside it.
bool have_strace() {
    int rc;
    run({"strace", "-qq", "-o", "/dev/null", "true"}, &rc);
    return rc == 0;
}

// A file of the pane's directory that the program holds open besides its
// standard error: the file a save is writing. "" when there is none.
std::string saving(const Pane& p) {
    std::error_code ec;
    std::string dir = fs::canonical(p.dir, ec).string() + "/";
    for (auto& e : fs::directory_iterator("/proc/" + std::to_string(p.pid) + "/fd", ec)) {
        std::string t = fs::read_symlink(e.path(), ec).string();
        if (t.rfind(dir, 0) == 0 && t.rfind(dir + "prog.", 0) != 0) return t;
    }
    return "";
}

// The signal comes before the save starts, in its middle and after it; the
// file is then the old one, or the one a save without a signal writes.
TEST(Signals, AroundASaveTheFileIsOldOrNew) {
    SKIP_WITHOUT_TMUX();
    std::string saved;
    {
        Pane p;
        spit(p.dir / "SAVE61", oldfile());
        ASSERT_TRUE(p.start("xterm-256color"));
        ASSERT_TRUE(to_save_question(p));
        p.type("c");
        ASSERT_TRUE(p.shows("Press any key to continue"));
        p.type(" ");
        ASSERT_TRUE(p.shows("Financials"));
        p.keys({"F10"});
        ASSERT_EQ(p.status(), 0);
        saved = slurp(p.dir / "SAVE61");
        ASSERT_NE(saved.find("|999     |"), std::string::npos) << saved;
    }
    const std::vector<std::string> slow_fsync = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync:delay_enter=500000"};
    enum When { Before, During, After };
    for (int sig : SIGNALS) {
        for (When when : {Before, During, After}) {
            const char* name[] = {"before", "during", "after"};
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + name[when] + " the save");
            if (when == During && !have_strace()) {
                std::printf("no strace: the signal during a save is not tried\n");
                continue;
            }
            Pane p;
            spit(p.dir / "SAVE61", oldfile());
            // The leak checker of a sanitized build cannot work under strace.
            if (when == During) ASSERT_TRUE(p.start("xterm-256color", {"ASAN_OPTIONS=detect_leaks=0"}, slow_fsync));
            else ASSERT_TRUE(p.start("xterm-256color"));
            ASSERT_TRUE(to_save_question(p));
            if (when == Before) {
                // Stopped, the answer typed, signalled, continued: the signal
                // is there before the answer can be read.
                kill(p.pid, SIGSTOP);
                p.type("c");
                kill(p.pid, sig);
                kill(p.pid, SIGCONT);
            } else {
                p.type("c");
                if (when == During) EXPECT_TRUE(wait_for([&] { return !saving(p).empty(); }, 5));
                else EXPECT_TRUE(p.shows("Press any key to continue"));
                kill(p.pid, sig);
            }
            EXPECT_EQ(p.status(), 128 + sig);
            EXPECT_TRUE(p.modes_kept());
            std::string now = slurp(p.dir / "SAVE61");
            EXPECT_TRUE(now == oldfile() || now == saved) << now;
            EXPECT_EQ(datafiles(p), std::set<std::string>{"SAVE61"});
            EXPECT_EQ(p.err(), "");
        }
    }
}

// SIGKILL in the middle of a save (held in its fsync) leaves the old file
// and no temporary file under a name; the directory is synced after the
// rename of a save that runs to its end.
TEST(Signals, ASaveCutOffOrCompleted) {
    SKIP_WITHOUT_TMUX();
    if (!have_strace()) GTEST_SKIP() << "no strace here";
    {
        Pane p;
        spit(p.dir / "SAVE61", oldfile());
        ASSERT_TRUE(p.start("xterm-256color", {"ASAN_OPTIONS=detect_leaks=0"},
                            {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync:delay_enter=2000000"}));
        ASSERT_TRUE(to_save_question(p));
        p.type("c");
        ASSERT_TRUE(wait_for([&] { return !saving(p).empty(); }, 5));
        kill(p.pid, SIGKILL);
        EXPECT_EQ(p.status(), 128 + SIGKILL);
        EXPECT_EQ(slurp(p.dir / "SAVE61"), oldfile());
        EXPECT_EQ(datafiles(p), std::set<std::string>{"SAVE61"});
    }
    Pane p;
    spit(p.dir / "SAVE61", oldfile());
    std::string log = (p.dir / "prog.trace").string();
    ASSERT_TRUE(p.start("xterm-256color", {"ASAN_OPTIONS=detect_leaks=0"},
                        {"strace", "-f", "-qq", "-o", log, "-e", "trace=openat,rename,renameat,renameat2,fsync"}));
    ASSERT_TRUE(to_save_question(p));
    p.type("c");
    ASSERT_TRUE(p.shows("Press any key to continue"));
    p.type(" ");
    ASSERT_TRUE(p.shows("Financials"));
    p.keys({"F10"});
    ASSERT_EQ(p.status(), 0);
    // The last rename onto SAVE61, then an fsync of a descriptor opened on
    // the directory.
    std::string trace = slurp(log);
    size_t at = trace.rfind(", \"SAVE61\")");
    ASSERT_NE(at, std::string::npos) << trace;
    const std::regex dirsync(R"(openat\(AT_FDCWD, "\.", O_RDONLY[^)]*O_DIRECTORY\) = (\d+)[\s\S]*fsync\(\1\) += 0)");
    EXPECT_TRUE(std::regex_search(trace.substr(at), dirsync)) << trace.substr(at);
}

// A name holding a character outside ASCII typed as a new file's name is
// refused, as every such name: nothing is saved. A letter is a letter in
// UTF-8, whether the code page has it (é) or not (ø, which a terminal
// setting the eighth bit for Meta would send for Alt-X), and so is any
// other character (an emoji), typed first or anywhere else: the program
// goes on, and F10 asks before the figures typed are lost. The file that
// the name without its character would make is left alone.
TEST(Faults, ANameOutsideAsciiSavesNothing) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* what;
        std::vector<std::string> hex;  // the name's bytes as the terminal sends them
        const char* without;           // the file of the name without them
    } cases[] = {
        {"café", {"63", "61", "66", "c3", "a9"}, "CAF 61"},
        {"høy", {"68", "c3", "b8", "79", "0d"}, "HY  61"},
        {"ÅSE", {"c3", "85", "53", "45", "0d"}, "SE  61"},
        {"éZ", {"c3", "a9", "5a", "0d"}, "Z   61"},
        {"ab😀", {"61", "62", "f0", "9f", "98", "80", "0d"}, "AB  61"},
        {"q🙂r", {"71", "f0", "9f", "99", "82", "72", "0d"}, "QR  61"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pane p;
        spit(p.dir / "SAVE61", oldfile());
        spit(p.dir / c.without, oldfile());
        ASSERT_TRUE(p.start("xterm-256color"));
        ASSERT_TRUE(to_save_question(p));
        p.type("n");
        ASSERT_TRUE(p.shows("File Name"));
        std::vector<std::string> send = {"send-keys", "-t", "m", "-H"};
        send.insert(send.end(), c.hex.begin(), c.hex.end());
        p.tmux(send);
        EXPECT_TRUE(p.shows("File name not usable #  351")) << p.screen();
        p.type(" ");
        ASSERT_TRUE(p.shows("Financials"));
        p.keys({"F10"});
        ASSERT_TRUE(p.shows("Do you want to terminate")) << p.screen();
        p.type("y");
        EXPECT_EQ(p.status(), 0);
        EXPECT_EQ(datafiles(p), (std::set<std::string>{"SAVE61", c.without}));
        EXPECT_EQ(slurp(p.dir / "SAVE61"), oldfile());
        EXPECT_EQ(slurp(p.dir / c.without), oldfile());
    }
}

// "Save to (N)ew File" with the name of a file that exists asks first, in
// the statements' save and in the growth file's: the default keeps the old
// file (and the current file stays the one recalled, so F10 asks before the
// figures are lost), Y replaces it.
TEST(Faults, ANewFileOfAnExistingNameIsReplacedOnlyWhenAsked) {
    SKIP_WITHOUT_TMUX();
    const std::string kept = "OTHER FILE \r\nkeep me\r\n";
    const struct {
        const char* what;
        const char* file;
        bool growth;
        const char* answer;
        bool replaced;
    } cases[] = {
        {"statements, the default", "OTHR61", false, "\r", false},
        {"statements, n", "OTHR61", false, "n", false},
        {"statements, y", "OTHR61", false, "y", true},
        {"growth, the default", "OTHR62", true, "\r", false},
        {"growth, y", "OTHR62", true, "Y", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pane p;
        spit(p.dir / "SAVE61", oldfile());
        spit(p.dir / c.file, kept);
        ASSERT_TRUE(p.start("xterm-256color"));
        if (c.growth) {
            // Growth, Entry, input of the present year, then its report.
            ASSERT_TRUE(tmuxpane::to_menu(p));
            p.type("g\r\r");
            ASSERT_TRUE(p.shows("Use data from (F)inancial")) << p.screen();
            p.type("IP ");
            ASSERT_TRUE(p.shows("Dividends Paid")) << p.screen();
            p.type("100\r10\r300\r8\r1000\r200\r240\r50\r30\r ");
            ASSERT_TRUE(p.shows("Display")) << p.screen();
            p.type("d\r");
            ASSERT_TRUE(p.shows("CAPITALIZATION")) << p.screen();
            p.type(" ");
            ASSERT_TRUE(p.shows("PROFITABILITY")) << p.screen();
            p.type(" ");
            ASSERT_TRUE(p.shows("Modify and re-run")) << p.screen();
            p.type("\r");
            ASSERT_TRUE(p.shows("Save to (C)urrent or (N)ew File or (D)isregard")) << p.screen();
        } else {
            ASSERT_TRUE(to_save_question(p));
        }
        p.type("n");
        ASSERT_TRUE(p.shows("File Name"));
        p.type("othr");
        ASSERT_TRUE(p.shows("File exists. Replace it? (Y/N) N")) << p.screen();
        p.type(c.answer);
        ASSERT_TRUE(p.shows("Press any key to continue")) << p.screen();
        p.type(" ");
        // Back at the menu (Growth's sub-menu), then out of it.
        if (c.growth) {
            ASSERT_TRUE(p.shows("Display")) << p.screen();
            p.keys({"F10"});
        }
        ASSERT_TRUE(p.shows("Financials"));
        p.keys({"F10"});
        if (!c.replaced) {
            ASSERT_TRUE(p.shows("Do you want to terminate")) << p.screen();
            p.type("y");
        }
        EXPECT_EQ(p.status(), 0);
        EXPECT_EQ(slurp(p.dir / "SAVE61"), oldfile());
        std::string now = slurp(p.dir / c.file);
        if (c.replaced) {
            EXPECT_EQ(now.substr(0, 12), "OTHR FILE \r\n");
        } else {
            EXPECT_EQ(now, kept);
        }
        EXPECT_EQ(datafiles(p), (std::set<std::string>{"SAVE61", c.file}));
    }
}

// A file-size limit of 0 blocks: every write to a file fails, as on a full
// disc. The program reports it and keeps the old file.
TEST(Faults, FullDiscDuringASaveKeepsTheOldFile) {
    SKIP_WITHOUT_TMUX();
    Pane p;
    spit(p.dir / "SAVE61", oldfile());
    ASSERT_TRUE(p.start("xterm-256color", {"KV_LIMIT=0"}));
    ASSERT_TRUE(to_save_question(p));
    p.type("c");
    EXPECT_TRUE(p.shows("Error writing the file")) << p.screen();
    p.type(" ");
    EXPECT_TRUE(p.shows("Financials"));
    // The figures are not saved: F10 asks first.
    p.keys({"F10"});
    EXPECT_TRUE(p.shows("Do you want to terminate")) << p.screen();
    p.type("y");
    EXPECT_EQ(p.status(), 0);
    EXPECT_TRUE(p.modes_kept());
    EXPECT_EQ(slurp(p.dir / "SAVE61"), oldfile());
    EXPECT_EQ(datafiles(p), std::set<std::string>{"SAVE61"});
    EXPECT_EQ(p.err(), "");
}

// Alt-P to a printer that fails: a FIFO that no program reads, one whose
// reader goes away while the page waits (its pipe full), a file that takes
// only the first part of the page (a file-size limit, whose signal the
// program ignores). The printer error comes well within the printer's
// time-out, and the program goes on to an orderly end.
TEST(Faults, APrinterThatFailsEndsThePageNotTheProgram) {
    SKIP_WITHOUT_TMUX();
    enum Printer { NoReader, ReaderLeaves, ShortFile };
    for (Printer printer : {NoReader, ReaderLeaves, ShortFile}) {
        const char* what[] = {"nobody reads", "the reader leaves", "a short write"};
        SCOPED_TRACE(what[printer]);
        Pane p;
        fs::path lp = p.dir / "lp";
        int rd = -1, wr = -1;
        // Room for less than a page below a limit that still lets the
        // program's other files (such as coverage counters) be written.
        const std::string limit = "2048";  // blocks of 512 bytes
        const size_t prefill = 2048 * 512 - 1000;
        if (printer == ShortFile) {
            spit(lp, std::string(prefill, 'x'));
        } else {
            ASSERT_EQ(mkfifo(lp.c_str(), 0600), 0);
        }
        std::vector<std::string> env = {"KORVANTA_PRINTER=" + lp.string()};
        if (printer == ShortFile) env.push_back("KV_LIMIT=" + limit);
        ASSERT_TRUE(p.start("xterm-256color", env));
        ASSERT_TRUE(tmuxpane::to_menu(p));
        if (printer == ReaderLeaves) {
            // A pipe of one page, filled: the program's page waits for room.
            rd = open(lp.c_str(), O_RDONLY | O_NONBLOCK);
            wr = open(lp.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(rd, 0);
            ASSERT_GE(wr, 0);
            fcntl(wr, F_SETPIPE_SZ, 4096);
            char fill[512] = {};
            while (write(wr, fill, sizeof fill) > 0) {
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        p.keys({"M-p"});
        if (printer == ReaderLeaves) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(p.screen().find("Printer failure"), std::string::npos) << "the page did not wait";
            char some[100];
            EXPECT_GT(read(rd, some, sizeof some), 0);
            close(rd);
        }
        EXPECT_TRUE(p.shows("Printer failure #  325", 3)) << p.screen();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        if (printer == ShortFile) {
            // The part of the page the file took is cut off again.
            EXPECT_EQ(slurp(lp), std::string(prefill, 'x'));
        }
        EXPECT_TRUE(p.quits());
        if (wr >= 0) close(wr);
    }
}

// Too little address space at one point after another of the start-up:
// each allocation of the C library a mapping of its own, and the limit
// lowered a page at a time from the start-up's peak, so that it falls on
// one allocation after another (in ncurses, in the kit). Whichever fails,
// the terminal's modes are as they were, and the program ends as short of
// memory (204: said on standard error, or by the kit, whose fatal banner
// then reaches the normal screen once) or starts. On a terminal without a
// second screen the kit's last screen, with its 204 message, stays above
// the banner. Only ncurses may crash, left broken by a failed allocation
// of its own that it does not report: the program then dies of the signal.
TEST(Faults, AShortageAnywhereInTheStartUp) {
    SKIP_WITHOUT_TMUX();
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitized program needs more address space than any limit leaves";
    const std::string own_maps = "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4096:glibc.malloc.top_pad=0";
    const std::string banner = "** FATAL ERROR - Record this code **";
    for (const char* term : {"xterm-256color", "linux"}) {
        SCOPED_TRACE(term);
        bool second_screen = std::string(term) != "linux";
        long peak;
        {
            Pane q;
            ASSERT_TRUE(q.start(term, {own_maps}));
            ASSERT_TRUE(q.shows("Press any key to continue"));
            peak = q.peak_kb();
            ASSERT_GT(peak, 1024);
        }
        const int pages = 32, side = 8;
        int by_kit = 0;
        for (int first = 1; first <= pages; first += side) {
            Pane p[side];
            long limit[side];
            for (int i = 0; i < side; ++i) {
                limit[i] = peak - 4 * (first + i);
                ASSERT_TRUE(p[i].start(term, {own_maps, "KV_MEMORY=" + std::to_string(limit[i]), "KV_HOLD=20"}));
            }
            for (int i = 0; i < side; ++i) {
                SCOPED_TRACE("ulimit -v " + std::to_string(limit[i]));
                bool up = false;
                ASSERT_TRUE(wait_for([&] {
                    up = p[i].screen().find("Press any key to continue") != std::string::npos;
                    return up || fs::exists(p[i].dir / "prog.rc");
                }));
                if (up) kill(p[i].pid, SIGTERM);
                int rc = p[i].status();
                EXPECT_TRUE(rc == 204 || rc == 128 + SIGSEGV || (up && rc == 128 + SIGTERM)) << rc << " " << p[i].err();
                EXPECT_TRUE(p[i].modes_kept());
                if (rc != 204) continue;
                std::string left = p[i].screen();
                if (p[i].err().find("memory") != std::string::npos) continue;
                ++by_kit;
                EXPECT_EQ(occurrences(left, banner), 1) << left;
                // The code to record: on the last screen above the banner, or
                // where the screen is gone, after it on the normal one.
                EXPECT_EQ(occurrences(left, "No Heap memory"), 1) << left;
                if (second_screen) EXPECT_GT(left.find("No Heap memory - #204"), left.find(banner)) << left;
                else EXPECT_LT(left.find("No Heap memory #  204"), left.find(banner)) << left;
            }
        }
        std::printf("%s: %d of %d limits ended by the kit\n", term, by_kit, pages);
    }
}

// A sparse file of 20 GB without a line end.
void make_huge(const fs::path& f) {
    spit(f, "");
    fs::resize_file(f, 20ull << 30);
}

// Names that are not ordinary data files are recalled without a crash or a
// hang: the program answers within its deadline and ends in order.
TEST(Faults, OddDataFilesAreRecalledSafely) {
    SKIP_WITHOUT_TMUX();
    struct Odd {
        const char* name;
        void (*make)(const fs::path& file);
    };
    const Odd odds[] = {
        {"dirs", [](const fs::path& f) { fs::create_directory(f); }},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"long",
         [](const fs::path& f) {
             // A title line of 8 MB, then a data line of 8 MB.
             std::string s(8 << 20, 'T');
             s += "\r\n";
             for (int i = 0; i < (4 << 20); ++i) s += "7|";
             spit(f, s);
         }},
        {"huge", make_huge},
        {"biny",
         [](const fs::path& f) {
             std::mt19937 rng(7);
             std::string s(256 << 10, '\0');
             for (char& c : s) c = (char)rng();
             spit(f, s);
         }},
        {"lock",
         [](const fs::path& f) {
             spit(f, oldfile());
             fs::permissions(f, fs::perms::none);
         }},
    };
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.name);
        // Permissions do not stop root from reading.
        if (std::string(odd.name) == "lock" && geteuid() == 0) continue;
        Pane p;
        std::string upper = odd.name;
        for (char& c : upper) c = (char)std::toupper((unsigned char)c);
        odd.make(p.dir / (upper + "61"));
        ASSERT_TRUE(p.start("xterm-256color"));
        ASSERT_TRUE(recall(p, odd.name));
        EXPECT_TRUE(wait_for([&] {
            std::string s = p.screen();
            return s.find("No data in file") != std::string::npos ||
                   s.find("Enter the number of years") != std::string::npos;
        })) << p.screen();
        EXPECT_TRUE(p.quits());
    }
}

// A termination asked for while a huge file is recalled ends the program
// at once, the terminal put back.
TEST(Signals, DuringTheRecallOfAHugeFile) {
    SKIP_WITHOUT_TMUX();
    for (int sig : SIGNALS) {
        SCOPED_TRACE(strsignal(sig));
        Pane p;
        make_huge(p.dir / "HUGE61");
        ASSERT_TRUE(p.start("xterm-256color"));
        ASSERT_TRUE(recall(p, "huge"));
        kill(p.pid, sig);
        EXPECT_EQ(p.status(5), 128 + sig);
        EXPECT_TRUE(p.modes_kept());
        EXPECT_EQ(p.err(), "");
    }
}

// Random bytes from the terminal, escape sequences and UTF-8 among them, as
// fast as tmux sends them. Left out: y and Y, which could answer the
// terminate query, and the terminal's suspend and quit characters. The
// program takes them all and still ends in order. Most of a program's time
// goes to its own pauses (an error's beep takes the key after it), so the
// bytes go to several programs side by side, each its own stream.
TEST(Faults, RandomBytesFromTheTerminal) {
    SKIP_WITHOUT_TMUX();
    const unsigned seed = 0x4B56;
    const int programs = 8, chunks = 8, size = 64;
    std::printf("random terminal bytes: %d, seed %#x\n", programs * chunks * size, seed);
    std::vector<Pane> p(programs);
    for (Pane& q : p) ASSERT_TRUE(q.start("xterm-256color"));
    std::vector<std::mt19937> rng;
    for (int k = 0; k < programs; ++k) {
        ASSERT_TRUE(tmuxpane::to_menu(p[k]));
        rng.emplace_back(seed + k);
    }
    for (int c = 0; c < chunks; ++c) {
        for (int k = 0; k < programs; ++k) {
            std::vector<std::string> args = {"send-keys", "-t", "m", "-H"};
            for (int i = 0; i < size; ++i) {
                int b;
                do b = (int)(rng[k]() & 0xFF);
                while (b == 'y' || b == 'Y' || b == 0x1A || b == 0x1C);
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", b);
                args.push_back(hex);
            }
            p[k].tmux(args);
            ASSERT_FALSE(fs::exists(p[k].dir / "prog.rc")) << "program " << k << " ended after chunk " << c << "\n"
                                                           << p[k].screen();
        }
    }
    // A lone Esc ends any sequence still open; then Alt-X and yes.
    for (Pane& q : p) q.keys({"Escape"});
    usleep(200000);
    for (int k = 0; k < programs; ++k) EXPECT_TRUE(p[k].quits(120)) << "program " << k;
}
