// The files of the commands through the real programs: what -o writes to and
// how it is replaced, what a name or path reads, and what is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "pane.h"
#include "report/cli.h"
#include "support.h"

namespace {

// The scratch directory with the fixtures as the program names them.
struct Data : Scratch {
    Data() {
        spit("TRIO61", fixture("trio3.61"));
        spit("GRO 62", fixture("gro.62"));
    }
};

std::string cli_binary() { return (fs::path(KV_BINARY).parent_path() / "korvanta-cli").string(); }

mode_t mode_of(const fs::path& p) {
    struct stat sb;
    return lstat(p.c_str(), &sb) == 0 ? sb.st_mode : 0;
}

bool starts(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

const std::string TEXT_HEAD = "TRIO61: 3 periods", CSV_HEAD = "file,section,", XLSX_HEAD("PK\x03\x04", 4);

// Every file under dir, subdirectories' included, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        all.push_back(e.path().lexically_relative(dir).string());
    std::sort(all.begin(), all.end());
    return all;
}

// In a forked child: the commands' program in its place, with these
// arguments.
[[noreturn]] void runcli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cli_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    for (std::string& w : argv) a.push_back(w.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
}

// Runs the commands' program with standard output on a terminal of its own
// and standard error to a pipe: its exit status, what the terminal got and
// what standard error got.
Ran on_terminal(const std::vector<std::string>& args) {
    Ran r;
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    int err[2];
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0 || pipe(err) != 0) return r;
    std::string slave = ptsname(m);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int s = open(slave.c_str(), O_RDWR);
        dup2(s, 1);
        dup2(err[1], 2);
        runcli(args);
    }
    close(err[1]);
    char buf[4096];
    for (ssize_t n; (n = read(m, buf, sizeof buf)) > 0;) r.out.append(buf, (size_t)n);
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, (size_t)n);
    close(err[0]);
    close(m);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    return r;
}

// The commands' program started with these arguments and extra environment;
// its process id.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        runcli(args);
    }
    return pid;
}

// Allocations and system calls that fail on request cannot be preloaded
// beside a sanitizer's run-time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PRELOAD = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PRELOAD = false;
#else
constexpr bool PRELOAD = true;
#endif
#else
constexpr bool PRELOAD = true;
#endif

std::string failing(const std::string& vars) {
    return vars + " LD_PRELOAD=" + shell_word(KV_FAILSYS) + " " + shell_word(cli_binary());
}

}  // namespace

// An output that is the same file as an input, by any name, is refused
// before anything is written.
TEST(CliFiles, AnOutputThatIsAnInputIsRefusedWhateverItsName) {
    Data d;
    spit("trio3.61", fixture("trio3.61"));
    spit("q1.61", fixture("trio3.61"));
    spit("q2.61", fixture("trio3.61"));
    spit("plan.62", fixture("gro.62"));
    ASSERT_EQ(link("TRIO61", "hard"), 0);
    ASSERT_EQ(symlink("plan.62", "soft"), 0);
    mkdir("sub", 0755);
    ASSERT_EQ(symlink("../q1.61", "sub/up.txt"), 0);
    const struct {
        const char* args;
        const char* input;  // as the refusal names it
    } cases[] = {
        {"report ./trio3.61 -o trio3.61", "./trio3.61"},
        {"check ./q1.61 -o q1.61", "./q1.61"},
        {"report ./q2.61 -g ./plan.62 -o plan.62", "./plan.62"},
        {"report q2.61 trio -f csv -o hard", "TRIO61"},
        {"report ./q2.61 -g plan.62 -f json -o soft", "plan.62"},
        {"check ./q1.61 -o sub/up.txt", "./q1.61"},
        {"list -o hard", "./TRIO61"},
    };
    std::vector<std::string> before = tree(d.dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, EXIT_OUTPUT);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string(": the same file as the input ") + c.input + ";"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_EQ(tree(d.dir), before);
    EXPECT_EQ(slurp("trio3.61"), fixture("trio3.61"));
    EXPECT_EQ(slurp("hard"), fixture("trio3.61"));
    EXPECT_EQ(slurp("plan.62"), fixture("gro.62"));
    EXPECT_EQ(slurp("q1.61"), fixture("trio3.61"));
}

// -o follows links to what they name: a file (or none yet) is replaced whole
// in its own directory and the links stay; standard output is "-" for every
// format, and a link to it is written as what it is.
TEST(CliFiles, OutputFollowsLinksToWhatTheyName) {
    Data d;
    mkdir("real", 0755);
    spit("real/out.txt", "old");
    ASSERT_EQ(symlink("real/out.txt", "to-file"), 0);
    ASSERT_EQ(symlink("to-file", "to-link"), 0);
    ASSERT_EQ(symlink("real/new.csv", "to-none"), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", "to-stdout"), 0);

    Ran r = korvanta("report trio -o to-link");  // named for no format: text
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts(slurp("real/out.txt"), TEXT_HEAD));
    r = korvanta("report trio -f csv -o to-none");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts(slurp("real/new.csv"), CSV_HEAD));
    for (const char* l : {"to-file", "to-link", "to-none", "to-stdout"}) EXPECT_TRUE(S_ISLNK(mode_of(l))) << l;

    // Standard output redirected to a file, through a link and as "-"; to a
    // pipe. (Not /dev/stdout to a file: a fault would replace /dev/stdout.)
    const struct {
        const char* args;
        const char* file;
        std::string head;
    } outs[] = {
        {"report trio -f xlsx -o to-stdout > out.xlsx", "out.xlsx", XLSX_HEAD},
        {"report trio -f xlsx -o - | cat > piped.xlsx", "piped.xlsx", XLSX_HEAD},
        {"report trio -f csv -o - > dash.csv", "dash.csv", CSV_HEAD},
        {"report trio -f html -o /dev/stdout | cat > piped.html", "piped.html", "<!DOCTYPE html"},
    };
    for (const auto& o : outs) {
        SCOPED_TRACE(o.args);
        r = korvanta(o.args);
        EXPECT_EQ(r.code, 0) << r.err;
        std::string got = slurp(o.file);
        EXPECT_TRUE(starts(got, o.head)) << got.substr(0, 40);
    }
    // Appended to, not replaced: the output goes through standard output.
    spit("log.txt", "earlier\n");
    r = korvanta("report trio -f csv -o to-stdout >> log.txt");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts(slurp("log.txt"), "earlier\n" + CSV_HEAD)) << slurp("log.txt").substr(0, 40);
    EXPECT_TRUE(S_ISLNK(mode_of("to-stdout")));
    EXPECT_FALSE(fs::exists("-"));
    std::vector<std::string> want = {"log.txt",    "GRO 62",     "TRIO61",  "dash.csv",     "out.xlsx",
                                     "piped.html", "piped.xlsx", "real",    "real/new.csv", "real/out.txt",
                                     "to-file",    "to-link",    "to-none", "to-stdout"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(tree(d.dir), want);  // no temporary file beside a link or its file
}

// The workbook is binary: standard output takes it only when that is not a
// terminal.
TEST(CliFiles, TheWorkbookIsNotWrittenToATerminal) {
    Data d;
    for (const char* out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        Ran r = on_terminal({"report", "trio", "-f", "xlsx", "-o", out});
        EXPECT_EQ(r.code, EXIT_USAGE);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "korvanta: format xlsx is not written to a terminal; see 'korvanta --help'\n");
    }
    Ran text = on_terminal({"report", "trio", "-o", "-"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("TRIO61: 3 periods"), std::string::npos);
    EXPECT_EQ(d.files(), (std::vector<std::string>{"GRO 62", "TRIO61"}));
}

// A file replaced keeps its permission bits and, where the process may set
// them, its owner; one its owner may not write is left alone.
TEST(CliFiles, AReplacedFileKeepsItsModeAndOwner) {
    Data d;
    mode_t mask = umask(022);
    const struct {
        int old;  // -1: no file before
        mode_t want;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0604, 0604}, {0660, 0660}, {-1, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.old));
        std::remove("out.txt");
        if (c.old >= 0) {
            spit("out.txt", "old");
            chmod("out.txt", (mode_t)c.old);
        }
        Ran r = korvanta("report trio -o out.txt");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(mode_of("out.txt") & 07777, c.want);
        EXPECT_TRUE(starts(slurp("out.txt"), TEXT_HEAD));
    }
    umask(mask);
    // Through a link, the file it leads to keeps its mode.
    chmod("out.txt", 0600);
    ASSERT_EQ(symlink("out.txt", "link"), 0);
    EXPECT_EQ(korvanta("report trio -f csv -o link").code, 0);
    EXPECT_EQ(mode_of("out.txt") & 07777, 0600u);
    EXPECT_TRUE(starts(slurp("out.txt"), CSV_HEAD));

    spit("kept.txt", "old");
    chmod("kept.txt", 0444);
    Ran ro = korvanta("report trio -o kept.txt");
    EXPECT_EQ(ro.code, EXIT_OUTPUT);
    EXPECT_EQ(ro.err, "korvanta: kept.txt: the file is write-protected\n");
    EXPECT_EQ(slurp("kept.txt"), "old");

    if (geteuid() == 0) {
        spit("owned.txt", "old");
        ASSERT_EQ(chown("owned.txt", 65534, 65534), 0);
        EXPECT_EQ(korvanta("report trio -o owned.txt").code, 0);
        struct stat sb;
        ASSERT_EQ(stat("owned.txt", &sb), 0);
        EXPECT_EQ(sb.st_uid, 65534u);
        EXPECT_EQ(sb.st_gid, 65534u);
    }
    for (const std::string& f : d.files()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

// However the run is cut off, nothing is left but the old output, also when
// the files read by path stand in another directory, and also where the
// temporary file must have a name from the start.
TEST(CliFiles, ARunCutOffLeavesNoFileBehind) {
    const struct {
        int sig;
        bool named;
    } cases[] = {{SIGKILL, false}, {SIGPIPE, false}, {SIGTERM, false}, {SIGTERM, true}, {SIGPIPE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.named ? ", named" : ""));
        if (c.named && !PRELOAD) continue;
        Data d;
        mkdir("books", 0755);
        spit("books/TRIO61", fixture("trio3.61"));
        spit("out.csv", "old");
        std::vector<std::string> args = {"report"};
        for (int i = 0; i < 20000; ++i) args.push_back("books/TRIO61");
        args.insert(args.end(), {"-f", "csv", "-o", "out.csv"});
        std::vector<std::string> env;
        if (c.named) env = {"KV_FAIL_TMPFILE=1", std::string("LD_PRELOAD=") + KV_FAILSYS};
        std::vector<std::string> before = tree(d.dir);
        pid_t pid = start(args, env);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(wait_for([&] { return writes_in(pid, d.dir); }, 10));
        kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_EQ(tree(d.dir), before);
        EXPECT_EQ(slurp("out.csv"), "old");
    }
}

// A workbook run cut off by SIGKILL while its file is being built leaves
// nothing in TMPDIR, report and compare alike, also where the system gives
// no file without a name.
TEST(CliFiles, AWorkbookKilledLeavesNothingInTmpdir) {
    for (const char* cmd : {"report", "compare"})
        for (bool named : {false, true}) {
            SCOPED_TRACE(std::string(cmd) + (named ? ", named" : ""));
            if (named && !PRELOAD) continue;
            Data d;
            mkdir("tmpd", 0755);
            std::vector<std::string> args = {cmd};
            for (int i = 0; i < 20000; ++i) args.push_back("trio");
            args.insert(args.end(), {"-f", "xlsx", "-o", "out.xlsx"});
            std::vector<std::string> env = {"TMPDIR=" + (d.dir / "tmpd").string()};
            if (named) env.insert(env.end(), {"KV_FAIL_TMPFILE=1", std::string("LD_PRELOAD=") + KV_FAILSYS});
            pid_t pid = start(args, env);
            ASSERT_GT(pid, 0);
            // Once the file is open and has lost its name: where the system
            // has no unnamed files, it is named for the moment between
            // making it and removing its name.
            bool unnamed = wait_for([&] { return writes_in(pid, d.dir / "tmpd") && fs::is_empty("tmpd"); }, 20);
            if (!unnamed) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
            ASSERT_TRUE(unnamed) << "the workbook's file in TMPDIR keeps a name";
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
            EXPECT_TRUE(fs::is_empty("tmpd"));
            EXPECT_FALSE(fs::exists("out.xlsx"));
        }
}

// However few files a workbook run may open, it ends done, or in exit 4
// saying why, or 127 where its module cannot be loaded (3 where the data
// file cannot be read), each failure in one line of its own: never a
// crash, with the old output and nothing in TMPDIR left.
TEST(CliFiles, AWorkbookShortOfOpenFilesEndsWithTheReasonAndNothingLeft) {
    if (tmuxpane::sanitized()) GTEST_SKIP() << "a sanitizer's run-time needs files of its own";
#ifdef KV_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters need files of their own";
#endif
    for (const char* cmd : {"report", "compare"}) {
        Data d;
        mkdir("tmpd", 0755);
        spit("out.xlsx", "old");
        bool failed = false;
        for (int n = 5; n <= 16; ++n) {
            SCOPED_TRACE(std::string(cmd) + ", ulimit -n " + std::to_string(n));
            Ran r = shell("ulimit -n " + std::to_string(n) + "; TMPDIR=tmpd " + shell_word(cli_binary()) + " " + cmd +
                          " trio -f xlsx -o out.xlsx");
            EXPECT_TRUE(r.code == 0 || r.code == EXIT_OUTPUT || r.code == EXIT_FILE || r.code == EXIT_NOMODULE)
                << r.code << ": " << r.err;
            if (r.code == EXIT_OUTPUT) {
                failed = true;
                std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
                EXPECT_EQ(last.rfind("korvanta: out.xlsx: ", 0), 0u) << r.err;
                EXPECT_EQ(last.find("could not be written\n"), std::string::npos) << "no reason given: " << r.err;
            }
            if (r.code != 0) {
                EXPECT_EQ(slurp("out.xlsx"), "old");
                // A line of the program's own per failure, none of the library's.
                std::istringstream lines(r.err);
                for (std::string l; std::getline(lines, l);) EXPECT_EQ(l.rfind("korvanta: ", 0), 0u) << r.err;
            }
            EXPECT_TRUE(fs::is_empty("tmpd"));
            if (r.code == 0) break;
        }
        EXPECT_TRUE(failed) << "no limit made the workbook fail";
    }
}

// Where the file system gives no file without a name, or no name to one,
// the output is still replaced whole, its mode kept; a temporary file that
// SIGKILL left goes with the next run of that output.
TEST(CliFiles, WithoutUnnamedFilesTheOutputIsStillReplacedWhole) {
    if (!PRELOAD) GTEST_SKIP() << "no preloading beside a sanitizer";
    for (const char* fail : {"KV_FAIL_TMPFILE=1", "KV_FAIL_LINK=1"}) {
        SCOPED_TRACE(fail);
        Data d;
        spit("out.csv", "old");
        chmod("out.csv", 0640);
        Ran r = shell(failing(fail) + " report trio -o out.csv");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(starts(slurp("out.csv"), CSV_HEAD));
        EXPECT_EQ(mode_of("out.csv") & 07777, 0640u);
        EXPECT_EQ(d.files(), (std::vector<std::string>{"GRO 62", "TRIO61", "out.csv"}));
    }

    Data d;
    std::vector<std::string> args = {"report"};
    for (int i = 0; i < 20000; ++i) args.push_back("trio");
    args.insert(args.end(), {"-o", "out.csv"});
    pid_t pid = start(args, {"KV_FAIL_TMPFILE=1", std::string("LD_PRELOAD=") + KV_FAILSYS});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for([&] { return writes_in(pid, d.dir); }, 10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string left = "out.csv." + std::to_string(pid) + "-0.tmp";
    EXPECT_EQ(d.files(), (std::vector<std::string>{"GRO 62", "TRIO61", left}));
    EXPECT_EQ(shell(failing("KV_FAIL_TMPFILE=1") + " report trio -o out.csv").code, 0);
    EXPECT_EQ(d.files(), (std::vector<std::string>{"GRO 62", "TRIO61", "out.csv"}));
}

// Without -f the output's extension names the format; with -f the two agree.
TEST(CliFiles, TheFormatFollowsTheOutputsName) {
    Data d;
    const struct {
        const char* out;
        const char* opt;
        std::string head;
    } cases[] = {
        {"out.txt", "", TEXT_HEAD},
        {"out.csv", "", CSV_HEAD},
        {"out.json", "", "{"},
        {"out.html", "", "<!DOCTYPE html"},
        {"out.htm", "", "<!DOCTYPE html"},
        {"OUT.XLSX", "", XLSX_HEAD},
        {"out.prn", "", TEXT_HEAD},
        {"out", "", TEXT_HEAD},
        {"csv", "", TEXT_HEAD},
        {"both.csv", "-f csv", CSV_HEAD},
        {"both.htm", "-f html", "<!DOCTYPE html"},
        {"any.prn", "-f json", "{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.out) + " " + c.opt);
        Ran r = korvanta(std::string("report trio ") + c.opt + " -o " + c.out);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(starts(slurp(c.out), c.head)) << slurp(c.out).substr(0, 40);
    }
    const struct {
        const char* out;
        const char* format;
        const char* named;
    } clashes[] = {{"x.xlsx", "csv", "xlsx"}, {"x.txt", "json", "text"}, {"x.CSV", "text", "csv"}};
    for (const auto& c : clashes) {
        SCOPED_TRACE(c.out);
        Ran r = korvanta(std::string("report trio -f ") + c.format + " -o " + c.out);
        EXPECT_EQ(r.code, EXIT_USAGE);
        EXPECT_EQ(r.err, std::string("korvanta: -f ") + c.format + ", but -o " + c.out + " is named for " + c.named +
                             "; see 'korvanta --help'\n");
        EXPECT_FALSE(fs::exists(c.out));
    }
}

// A path names any file, whatever its name's length; a name of at most four
// characters is the name typed into the program.
TEST(CliFiles, APathNamesAnyFile) {
    Scratch s;
    fs::create_directories("books/2024 annual");
    spit("books/2024 annual/default1.61", fixture("default1.61"));
    spit("statements-of-acme.data", fixture("trio3.61"));
    spit("plan for 2025.62", fixture("gro.62"));
    Ran r = korvanta("report 'books/2024 annual/default1.61'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts(r.out, "books/2024 annual/default1.61: 1 period, annual")) << r.out.substr(0, 80);
    r = korvanta("report statements-of-acme.data -g 'plan for 2025.62' -f json");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"plan for 2025.62\""), std::string::npos);
    r = korvanta("check statements-of-acme.data");
    EXPECT_EQ(r.code, EXIT_FOUND) << r.err;
    EXPECT_TRUE(starts(r.out, "statements-of-acme.data: ASSETS row 2")) << r.out;
}

// A file that cannot be taken says what it is: the other kind of data file,
// or too large to be one.
TEST(CliFiles, ARefusedFileSaysWhatItIs) {
    Data d;
    spit("GROW61", fixture("gro.62"));
    spit("STAT62", fixture("trio3.61"));
    std::string trio = fixture("trio3.61");
    spit("EDGE61", trio + std::string(16384 - trio.size() - 2, 'x') + "\r\n");
    spit("BIG 61", trio + std::string(16385 - trio.size() - 2, 'x') + "\r\n");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"report grow", "GROW61: a growth file, not statements: use -g"},
        {"check ./GROW61", "./GROW61: a growth file, not statements: use -g"},
        {"report trio -g stat", "STAT62: statements, not a growth file: not for -g"},
        {"report big", "BIG 61: too large for a data file (over 16 KB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = korvanta(c.args);
        EXPECT_EQ(r.code, EXIT_FILE);
        EXPECT_EQ(r.err, std::string("korvanta: ") + c.err + "\n");
    }
    EXPECT_EQ(korvanta("report edge").code, 0);
    EXPECT_EQ(korvanta("report trio -g gro").code, 0);
    Ran l = korvanta("list");
    EXPECT_NE(l.out.find("BIG   statements  too large for a data file (over 16 KB)"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("GROW  statements  a growth file, not statements: use -g"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("STAT  growth      statements, not a growth file"), std::string::npos) << l.out;
}

// The file of facts beside a data file reads as a person edits it; one
// that does not read is refused in one line, never waited on.
TEST(CliFiles, AFileOfFactsIsReadAsEditedOrRefusedInOneLine) {
    Scratch s;
    copy_fixture("trio3.61", "TRIO61");
    spit("TRIO61.toml",
         "# by hand\ncompany = 'Acme \"North\"'   # a literal text\ncurrency=\"USD\"\r\n"
         "period_labels = [\n  \"FY2025\",  # the newest\n  \"Caf\\u00e9\",\n]\nscale = 1_000\n");
    Ran r = korvanta("report trio -f json");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json f = nlohmann::json::parse(r.out)["files"][0];
    EXPECT_EQ(f["company"], "Acme \"North\"");
    EXPECT_EQ(f["currency"], "USD");
    EXPECT_EQ(f["scale"], 1000);
    EXPECT_EQ(f["period_labels"], nlohmann::json::parse(R"(["FY2025","Café",null])"));

    const struct {
        std::string text;
        const char* err;
    } cases[] = {
        {"compnay = \"x\"\n", "line 1: unknown key \"compnay\" (company, currency, scale, period_labels)"},
        {"company = \"x\n", "line 1: a string without its closing quote"},
        {"\ncompany = \"a\"\ncompany = \"b\"\n", "line 3: \"company\" given twice"},
        {"scale = 0\n", "line 1: scale is a whole number above 0"},
        {"scale = 99999999999999999999\n", "line 1: a whole number too large"},
        {"scale = \"1000\"\n", "line 1: not a quoted text, a whole number or a list of texts"},
        {"period_labels = [\"a\", \"b\", \"c\", \"d\"]\n", "line 1: period_labels holds more than three periods"},
        {"period_labels = [\"a\" \"b\"]\n", "line 1: a list without a comma or its closing ]"},
        {"company = \"\\u001b[2J\"\n", "line 1: a string with a control character"},
        {"company = \"a\" b\n", "line 1: more after the value of \"company\""},
        {"[facts]\n", "line 1: not a key = value"},
        {std::string("company = \"a\0\"\n", 15), "not a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        spit("TRIO61.toml", c.text);
        r = korvanta("report trio");
        EXPECT_EQ(r.code, EXIT_FILE);
        EXPECT_EQ(r.err, std::string("korvanta: TRIO61.toml: ") + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
    fs::remove("TRIO61.toml");
    ASSERT_EQ(mkfifo("TRIO61.toml", 0600), 0);
    r = korvanta("report trio");
    EXPECT_EQ(r.code, EXIT_FILE);
    EXPECT_EQ(r.err, "korvanta: TRIO61.toml: not a plain file\n");
    fs::remove("TRIO61.toml");
    EXPECT_EQ(korvanta("report trio").code, 0);
}

TEST(CliFiles, ListSaysWhenADirectoryHoldsNoDataFile) {
    Scratch s;
    mkdir("empty", 0755);
    spit("empty/notes.txt", "x");
    spit("empty/acme61", "x");  // not a name the program makes
    for (const char* dir : {"empty", "."}) {
        SCOPED_TRACE(dir);
        Ran r = korvanta(std::string("list ") + dir);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("korvanta: ") + dir + ": no data file (NNNN61 or NNNN62) in it\n");
    }
}

// Wherever an allocation fails, the run ends with one line and exit 4, and
// the old output stays, with no temporary file beside it or in TMPDIR.
TEST(CliFiles, AnAllocationFailureEndsWithExit4AndLeavesNothing) {
    if (!PRELOAD) GTEST_SKIP() << "no preloading beside a sanitizer";
#ifdef KV_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters cannot be written without memory";
#endif
    Data d;
    mkdir("tmpd", 0755);
    std::string names;
    for (int i = 0; i < 2000; ++i) names += " trio";
    for (const char* format : {"text", "csv", "json", "html"}) {
        int failed = 0;
        for (long budget : {100000L, 130000L, 200000L, 1000000L, 5000000L}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(budget));
            std::string out = std::string("out.") + format;
            spit(out, "old");
            std::vector<std::string> before = tree(d.dir);
            Ran r = shell("TMPDIR=tmpd " + failing("KV_FAIL_ALLOC=" + std::to_string(budget)) + " report" + names +
                          " -o " + out);
            if (r.code == 0) continue;  // enough for the whole run
            ++failed;
            EXPECT_EQ(r.code, EXIT_OUTPUT) << r.err;
            EXPECT_TRUE(starts(r.err, "korvanta: ")) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_EQ(slurp(out), "old");
            EXPECT_EQ(tree(d.dir), before);
        }
        EXPECT_GT(failed, 0) << format;
    }
}
