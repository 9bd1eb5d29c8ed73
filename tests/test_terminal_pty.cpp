// The terminal backend in a child process on a pseudo-terminal: the test
// types into it, reads what it draws and what it reports, and checks how
// it leaves the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/virtual.h"
#include "support.h"

namespace {

struct Options {
    int rows = 25, cols = 80;
    const char* term = "xterm-256color";
    const char* lang = "C.UTF-8";
    bool controlling = true;  // the terminal is the child's controlling terminal
    std::vector<std::pair<const char*, const char*>> env;
};

struct Child {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open here, so the modes can be read after the child ends
    int report = -1;
    int err = -1;
    std::string output;   // what the child sent to the terminal
    std::string reports;  // what it wrote on its report pipe
    struct termios before;
};

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void tell(int fd, const void* p, size_t n) { (void)!write(fd, p, n); }
void tell(int fd, char c) { tell(fd, &c, 1); }

Child spawn(const std::function<void(int)>& body, const Options& o = {}) {
    Child c;
    struct winsize ws = {(unsigned short)o.rows, (unsigned short)o.cols, 0, 0};
    EXPECT_EQ(openpty(&c.master, &c.slave, nullptr, nullptr, &ws), 0);
    tcgetattr(c.slave, &c.before);
    int tellfd[2], err[2];
    EXPECT_EQ(pipe(tellfd), 0);
    EXPECT_EQ(pipe(err), 0);
    std::fflush(stdout);
    c.pid = fork();
    if (c.pid == 0) {
        setsid();
        if (o.controlling) ioctl(c.slave, TIOCSCTTY, 0);
        dup2(c.slave, 0);
        dup2(c.slave, 1);
        dup2(err[1], 2);
        close(c.master);
        close(c.slave);
        close(tellfd[0]);
        close(err[0]);
        close(err[1]);
        setenv("TERM", o.term, 1);
        setenv("LANG", o.lang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("NO_COLOR");
        unsetenv("ESCDELAY");
        for (auto [k, v] : o.env) setenv(k, v, 1);
        body(tellfd[1]);
        _exit(99);
    }
    close(tellfd[1]);
    close(err[1]);
    c.report = tellfd[0];
    c.err = err[0];
    return c;
}

// Reads output and reports for up to `ms`, or until `done` holds.
void pump(Child& c, int ms, const std::function<bool()>& done = nullptr) {
    int64_t end = now_ms() + ms;
    for (;;) {
        if (done && done()) return;
        int64_t left = end - now_ms();
        if (left <= 0) return;
        struct pollfd fds[2] = {{c.master, POLLIN, 0}, {c.report, POLLIN, 0}};
        if (poll(fds, 2, (int)std::min<int64_t>(left, 50)) <= 0) continue;
        char buf[4096];
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(c.master, buf, sizeof buf);
            if (n > 0) c.output.append(buf, (size_t)n);
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(c.report, buf, sizeof buf);
            if (n > 0) c.reports.append(buf, (size_t)n);
            else if (!(fds[0].revents & POLLIN)) poll(nullptr, 0, 10);
        }
    }
}

bool wait_reports(Child& c, size_t n, int ms = 5000) {
    pump(c, ms, [&] { return c.reports.size() >= n; });
    return c.reports.size() >= n;
}

bool wait_output(Child& c, const std::string& text, int ms = 5000) {
    pump(c, ms, [&] { return c.output.find(text) != std::string::npos; });
    return c.output.find(text) != std::string::npos;
}

// The child's wait status, or -1 when it did not end in time (then killed).
int wait_end(Child& c, int ms = 5000) {
    int status = 0;
    int64_t end = now_ms() + ms;
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) break;
        if (now_ms() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        pump(c, 20);
    }
    pump(c, 50);
    return status;
}

std::string read_all(int fd) {
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
    return s;
}

void close_child(Child& c) {
    for (int* fd : {&c.master, &c.slave, &c.report, &c.err})
        if (*fd >= 0) close(*fd), *fd = -1;
}

void expect_modes_restored(const Child& c) {
    struct termios after;
    ASSERT_EQ(tcgetattr(c.slave, &after), 0);
    EXPECT_EQ(after.c_iflag, c.before.c_iflag);
    EXPECT_EQ(after.c_oflag, c.before.c_oflag);
    EXPECT_EQ(after.c_lflag, c.before.c_lflag);
    EXPECT_EQ(after.c_cflag, c.before.c_cflag);
    EXPECT_EQ(std::memcmp(after.c_cc, c.before.c_cc, sizeof after.c_cc), 0);
}

// A child that starts the terminal, says 'R', then reports every key byte.
void echo_keys(int tellfd) {
    con_use_terminal();
    con_wait_key(0);
    tell(tellfd, 'R');
    for (;;) tell(tellfd, (char)con_getch());
}

const char* LEAVE_ALT = "\x1b[?1049l";  // xterm's rmcup

}  // namespace

TEST(TerminalPty, RefusesWhenNotATerminal) {
    // Standard input a pipe; then standard output a pipe.
    for (int which = 0; which < 2; ++which) {
        int err[2], out[2];
        ASSERT_EQ(pipe(err), 0);
        ASSERT_EQ(pipe(out), 0);
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            int none = open("/dev/null", O_RDONLY);
            dup2(which == 0 ? none : slave, 0);
            dup2(which == 0 ? slave : out[1], 1);
            dup2(err[1], 2);
            close(err[0]);
            close(out[0]);
            setenv("TERM", "xterm", 1);
            con_use_terminal();
            _exit(99);
        }
        close(err[1]);
        close(out[1]);
        int status;
        waitpid(pid, &status, 0);
        std::string e = read_all(err[0]), o = read_all(out[0]);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 202);
        EXPECT_FALSE(e.empty());
        EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
        EXPECT_EQ(o, "");
        // nothing was drawn on the terminal
        struct pollfd p = {master, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 50), 0);
        close(err[0]), close(out[0]), close(master), close(slave);
    }
}

TEST(TerminalPty, UnknownTerminalTypeIsReportedAndTheTerminalUntouched) {
    Options o;
    o.term = "no-such-terminal-kv";
    Child c = spawn([](int) { con_use_terminal(); }, o);
    int status = wait_end(c);
    std::string e = read_all(c.err);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 202);
    EXPECT_NE(e.find("no-such-terminal-kv"), std::string::npos) << e;
    EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
    EXPECT_EQ(c.output.find('\x1b'), std::string::npos);
    expect_modes_restored(c);
    close_child(c);
}

TEST(TerminalPty, KeysArriveRawAndDecoded) {
    Child c = spawn(echo_keys);
    ASSERT_TRUE(wait_reports(c, 1));
    ASSERT_EQ(c.reports, "R");
    // Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\, CR, LF: no signals, no flow
    // control, no translation. Then Up, Alt-X, Backspace, F1 and a lone Esc.
    const char typed[] =
        "\x03\x1a\x13\x11\x1c\r\n"
        "\x1b[A"
        "\x1bx"
        "\x7f"
        "\x1bOP"
        "\x1b";
    tell(c.master, typed, sizeof typed - 1);
    const std::string want =
        std::string("R\x03\x1a\x13\x11\x1c\r\n", 8) +
        std::string{'\0', (char)SC_UP, '\0', (char)SC_ALT_X, (char)K_BS, '\0', (char)SC_F1, (char)K_ESC};
    ASSERT_TRUE(wait_reports(c, want.size()));
    EXPECT_EQ(c.reports, want);
    kill(c.pid, SIGTERM);
    int status = wait_end(c);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    expect_modes_restored(c);
    EXPECT_NE(c.output.find(LEAVE_ALT), std::string::npos);
    close_child(c);
}

namespace {
int report_fd = -1;
}

TEST(TerminalPty, ExitCheckRunsFirstThenTheOutcomeFollowsTheRestoredScreen) {
    Child c = spawn([](int tellfd) {
        report_fd = tellfd;
        con_use_terminal();
        con_atexit([] {
            // the terminal is still the program's when the check runs
            struct termios t;
            tcgetattr(0, &t);
            tell(report_fd, (t.c_lflag & ICANON) ? 'c' : 'E');
        });
        std::printf("a line of the program\n");
        con_outcome(" Normal end to this program.           ");
        con_wait_key(0);
        con_exit(0);
    });
    int status = wait_end(c);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    pump(c, 100);
    EXPECT_EQ(c.reports, "E");
    expect_modes_restored(c);
    size_t leave = c.output.rfind(LEAVE_ALT);
    size_t line = c.output.find("a line of the program\r\n");
    size_t outcome = c.output.find(" Normal end to this program.\r\n");
    ASSERT_NE(leave, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(outcome, std::string::npos);
    EXPECT_LT(leave, line);
    EXPECT_LT(line, outcome);
    EXPECT_EQ(c.output.size(), outcome + std::strlen(" Normal end to this program.\r\n"));
    close_child(c);
}

// Every signal whose default would end the program ends it in order with
// 128 + n; those that only tell of a failed write are ignored (the program
// goes on until a termination signal ends it).
TEST(TerminalPty, EndingSignalsRestoreTheTerminal) {
    std::vector<int> ending = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2,  SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
    std::vector<int> ignored = {SIGPIPE, SIGXFSZ};
    for (bool ends : {true, false}) {
        for (int sig : ends ? ending : ignored) {
            SCOPED_TRACE(sig);
            Child c = spawn([](int tellfd) {
                report_fd = tellfd;
                con_use_terminal();
                con_atexit([] { tell(report_fd, 'E'); });
                con_wait_key(0);
                tell(tellfd, 'R');
                for (;;) con_getch();
            });
            ASSERT_TRUE(wait_reports(c, 1));
            kill(c.pid, sig);
            if (!ends) {
                pump(c, 200);
                kill(c.pid, SIGTERM);
            }
            int status = wait_end(c);
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + (ends ? sig : SIGTERM));
            EXPECT_EQ(c.reports, "RE");
            EXPECT_NE(c.output.find(LEAVE_ALT), std::string::npos);
            expect_modes_restored(c);
            close_child(c);
        }
    }
}

TEST(TerminalPty, EndOfInputEndsTheProgram) {
    Options o;
    o.controlling = false;  // a hang-up would come as SIGHUP instead
    Child c = spawn(echo_keys, o);
    ASSERT_TRUE(wait_reports(c, 1));
    tell(c.master, "ab", 2);
    ASSERT_TRUE(wait_reports(c, 3));
    close(c.master);
    close(c.slave);
    c.master = c.slave = -1;
    int status = 0;
    int64_t end = now_ms() + 5000;
    while (waitpid(c.pid, &status, WNOHANG) == 0 && now_ms() < end) poll(nullptr, 0, 20);
    if (now_ms() >= end) kill(c.pid, SIGKILL), waitpid(c.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CON_EXIT_EOF);
    EXPECT_EQ(c.reports, "Rab");
    close_child(c);
}

TEST(TerminalPty, SigintActsAsCtrlBreak) {
    Child c = spawn([](int tellfd) {
        report_fd = tellfd;
        con_use_terminal();
        con_on_break([] {
            tell(report_fd, 'B');
            return 1;
        });
        con_wait_key(0);
        tell(tellfd, 'R');
        for (;;) tell(tellfd, (char)con_getch());
    });
    ASSERT_TRUE(wait_reports(c, 1));
    kill(c.pid, SIGINT);
    ASSERT_TRUE(wait_reports(c, 4));
    EXPECT_EQ(c.reports, std::string("RB\0\0", 4));
    kill(c.pid, SIGTERM);
    wait_end(c);
    close_child(c);
}

// A fault, or a signal that stands for one, still dies of its signal (so a
// core dump is made), after the terminal is put back and the program's
// held lines are shown on the normal screen.
TEST(TerminalPty, CrashRestoresTheTerminalAndDiesOfTheSignal) {
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGXCPU}) {
        SCOPED_TRACE(sig);
        Child c = spawn([sig](int) {
            con_use_terminal();
            std::printf("a held line\n");
            con_wait_key(0);
            raise(sig);
        });
        int status = wait_end(c);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        expect_modes_restored(c);
        size_t leave = c.output.find(LEAVE_ALT);
        EXPECT_NE(leave, std::string::npos);
        EXPECT_NE(c.output.find("a held line\r\n", leave), std::string::npos);
        EXPECT_EQ(c.output.find("a held line"), c.output.rfind("a held line"));
        close_child(c);
    }
}

// What goes wrong with the program's memory: too little at start-up, a
// failed allocation once the kit runs, and one before it does. The texts
// reach the normal screen, each once, after the terminal is put back.
namespace {

// The terminal with a free-memory figure too small for the kit.
class Starved : public ConForward {
public:
    int64_t free_memory() override { return 4096; }
};

// A refused allocation, as a failing operator new gives it, where nothing
// can catch it (the test's own runner would here, as the program does not).
[[noreturn]] void refuse() { throw std::bad_alloc(); }
void refused_allocation() noexcept { refuse(); }

}  // namespace

TEST(TerminalPty, MemoryShortageIsReportedAfterTheTerminalIsBack) {
    const std::string banner = "\r\n** FATAL ERROR - Record this code **\r\n\r\n";
    struct Case {
        const char* what;
        void (*body)();
        int code;
        std::vector<std::string> out;  // in this order after the screen is left
        std::string err;
    } const cases[] = {
        {"too little at start-up",
         [] {
             static Starved starved;
             starved.in = con_backend();
             con_set_backend(&starved);
             clr_scrn("");
         },
         203,
         {" Too little memory allocated - 203\r\n 4096 20000", banner},
         ""},
        {"an allocation fails",
         [] {
             clr_scrn("");
             refused_allocation();
         },
         204,
         {"No Heap memory - #204\r\n", banner},
         ""},
        {"before the kit runs", refused_allocation, CON_EXIT_NO_MEMORY, {}, "korvanta: not enough memory\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Child c = spawn([&k](int) {
            con_use_terminal();
            k.body();
            _exit(98);
        });
        int status = wait_end(c, 8000);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k.code);
        expect_modes_restored(c);
        size_t at = c.output.rfind(LEAVE_ALT);
        ASSERT_NE(at, std::string::npos);
        for (const std::string& text : k.out) {
            size_t found = c.output.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << "\n" << c.output.substr(at);
            EXPECT_EQ(c.output.find(text), c.output.rfind(text)) << text;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(read_all(c.err), k.err);
        close_child(c);
    }
}

TEST(TerminalPty, TooSmallShowsANoticeAndDropsKeysUntilResized) {
    Options o;
    o.rows = 20;
    o.cols = 60;
    Child c = spawn(
        [](int tellfd) {
            con_use_terminal();
            std::memcpy(con_screen + 2 * CON_COLS * 2,
                        "M\x07"
                        "e\x07"
                        "n\x07"
                        "u\x07",
                        8);
            con_wait_key(0);
            tell(tellfd, 'R');
            for (;;) tell(tellfd, (char)con_getch());
        },
        o);
    ASSERT_TRUE(wait_reports(c, 1));
    // The notice's last line, so that all of it has come.
    EXPECT_TRUE(wait_output(c, "Alt-X to end")) << c.output;
    EXPECT_NE(c.output.find("this terminal is 60 x 20."), std::string::npos);
    EXPECT_NE(c.output.find("needs 80 x 25"), std::string::npos);
    EXPECT_EQ(c.output.find("Menu"), std::string::npos);
    // Typed behind the notice: dropped, with the bell, never delivered.
    c.output.clear();
    tell(c.master, "k\x1b[A", 4);
    pump(c, 300);
    EXPECT_EQ(c.reports, "R");
    EXPECT_NE(c.output.find('\a'), std::string::npos);
    // Smaller still: the notice follows the size.
    struct winsize ws = {10, 40, 0, 0};
    ioctl(c.master, TIOCSWINSZ, &ws);
    EXPECT_TRUE(wait_output(c, "this terminal is 40 x 10."));
    c.output.clear();
    ws = {25, 80, 0, 0};
    ioctl(c.master, TIOCSWINSZ, &ws);
    EXPECT_TRUE(wait_output(c, "Menu"));
    tell(c.master, "m", 1);
    ASSERT_TRUE(wait_reports(c, 2));
    pump(c, 100);
    EXPECT_EQ(c.reports, "Rm");
    kill(c.pid, SIGTERM);
    wait_end(c);
    close_child(c);
}

TEST(TerminalPty, AltXOrAnInterruptBehindTheNoticeEndsTheProgram) {
    struct Case {
        const char* what;
        std::string typed;  // empty: SIGINT
        const char* lang;
    } const cases[] = {
        {"Esc x", "\x1bx", "C.UTF-8"},
        {"eighth bit, a byte", "\xf8", "C"},
        {"interrupt", "", "C.UTF-8"},
    };
    for (const Case& k : cases) {
        Options o;
        o.rows = 24;
        o.lang = k.lang;
        Child c = spawn(
            [](int tellfd) {
                report_fd = tellfd;
                con_use_terminal();
                con_on_break([] {
                    tell(report_fd, 'B');
                    return 1;
                });
                con_on_leave([] {
                    tell(report_fd, 'L');
                    con_outcome(" Ended.");
                });
                con_wait_key(0);
                tell(tellfd, 'R');
                for (;;) tell(tellfd, (char)con_getch());
            },
            o);
        ASSERT_TRUE(wait_reports(c, 1)) << k.what;
        EXPECT_TRUE(wait_output(c, "this terminal is 80 x 24.")) << k.what;
        if (k.typed.empty()) kill(c.pid, SIGINT);
        else tell(c.master, k.typed.data(), k.typed.size());
        int status = wait_end(c);
        EXPECT_TRUE(WIFEXITED(status)) << k.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << k.what;
        EXPECT_EQ(c.reports, "RL") << k.what;
        expect_modes_restored(c);
        size_t leave = c.output.rfind(LEAVE_ALT);
        ASSERT_NE(leave, std::string::npos) << k.what;
        EXPECT_NE(c.output.find(" Ended.\r\n", leave), std::string::npos) << k.what;
        close_child(c);
    }
}

TEST(TerminalPty, WaitsSleepWithoutSpinningAndSleepKeepsKeys) {
    Child c = spawn([](int tellfd) {
        con_use_terminal();
        con_wait_key(0);
        tell(tellfd, 'R');
        struct rusage r0, r1;
        getrusage(RUSAGE_SELF, &r0);
        int64_t t0 = now_ms();
        con_sleep(9);  // about half a second; a key is typed meanwhile
        int64_t slept = now_ms() - t0;
        bool kept = con_kbhit();
        uint8_t k = con_getch();
        t0 = now_ms();
        bool got = con_wait_key(9);
        int64_t waited = now_ms() - t0;
        getrusage(RUSAGE_SELF, &r1);
        long cpu_ms =
            (r1.ru_utime.tv_sec - r0.ru_utime.tv_sec) * 1000 + (r1.ru_utime.tv_usec - r0.ru_utime.tv_usec) / 1000 +
            (r1.ru_stime.tv_sec - r0.ru_stime.tv_sec) * 1000 + (r1.ru_stime.tv_usec - r0.ru_stime.tv_usec) / 1000;
        char line[128];
        int n = std::snprintf(line, sizeof line, "%lld %d %c %d %lld %ld\n", (long long)slept, kept, k, got,
                              (long long)waited, cpu_ms);
        tell(tellfd, line, (size_t)n);
        con_exit(0);
    });
    ASSERT_TRUE(wait_reports(c, 1));
    tell(c.master, "k", 1);
    EXPECT_EQ(wait_end(c, 8000) >> 8, 0);
    pump(c, 100);
    long long slept = 0, waited = 0;
    int kept = 0, got = 1;
    char k = 0;
    long cpu = -1;
    ASSERT_EQ(std::sscanf(c.reports.c_str(), "R%lld %d %c %d %lld %ld", &slept, &kept, &k, &got, &waited, &cpu), 6)
        << c.reports;
    EXPECT_GE(slept, 480);
    EXPECT_LT(slept, 2000);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(k, 'k');
    EXPECT_EQ(got, 0);
    EXPECT_GE(waited, 480);
    EXPECT_LT(cpu, 200);
    close_child(c);
}

namespace {

std::string u8(const char* s) { return s; }

}  // namespace

TEST(TerminalPty, ScreenDrawnWithGlyphsAndPcColours) {
    struct Case {
        const char* term;
        const char* lang;
        std::vector<std::string> want;
    } const cases[] = {
        // PC blue (1) is curses blue (4), PC red (4) curses red (1); bright
        // foregrounds are colours 8 to 15 on a 256-colour terminal.
        {"xterm-256color",
         "C.UTF-8",
         {u8("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"), u8("╔═╗"), "\x1b[97m", "\x1b[44m", "\x1b[93m", "\x1b[41m"}},
        // eight colours: bright is bold
        {"xterm", "C.UTF-8", {u8("╔═╗"), "\x1b[44m", "\x1b[41m", "\x1b[33m", "\x1b[0;1m"}},
        // no UTF-8: the line-drawing set
        {"xterm", "C", {"\x1b(0", "lqk"}},
    };
    for (const Case& k : cases) {
        Options o;
        o.term = k.term;
        o.lang = k.lang;
        Child c = spawn(
            [](int tellfd) {
                con_use_terminal();
                for (int i = 1; i < 32; ++i) {
                    con_screen[i * 2] = (uint8_t)i;
                    con_screen[i * 2 + 1] = 0x1F;
                }
                const uint8_t box[] = {201, 205, 187};
                for (int i = 0; i < 3; ++i) {
                    con_screen[(CON_COLS + 10 + i) * 2] = box[i];
                    con_screen[(CON_COLS + 10 + i) * 2 + 1] = 0x4E;
                }
                con_wait_key(0);
                tell(tellfd, 'D');
                for (;;) con_getch();
            },
            o);
        ASSERT_TRUE(wait_reports(c, 1)) << k.term;
        pump(c, 200);
        for (const std::string& w : k.want)
            EXPECT_NE(c.output.find(w), std::string::npos) << k.term << " " << k.lang << ": no " << w.substr(1);
        kill(c.pid, SIGTERM);
        wait_end(c);
        close_child(c);
    }
}

TEST(TerminalPty, MonochromeWithoutColours) {
    struct Case {
        const char* term;
        bool no_color;
        int mode;
    } const cases[] = {{"xterm-256color", false, 3}, {"xterm-256color", true, 7}, {"vt100", false, 7}};
    for (const Case& k : cases) {
        Options o;
        o.term = k.term;
        if (k.no_color) o.env.push_back({"NO_COLOR", "1"});
        Child c = spawn(
            [](int tellfd) {
                con_use_terminal();
                tell(tellfd, (char)con_video_mode());
                con_exit(0);
            },
            o);
        EXPECT_EQ(wait_end(c) >> 8, 0);
        pump(c, 50);
        EXPECT_EQ(c.reports, std::string(1, (char)k.mode)) << k.term << " " << k.no_color;
        close_child(c);
    }
}

TEST(TerminalPty, BreakCheckingSwitchesTheSignalKeys) {
    Child c = spawn([](int tellfd) {
        report_fd = tellfd;
        con_use_terminal();
        con_on_break([] {
            tell(report_fd, 'B');
            return 1;
        });
        tell(tellfd, (char)('0' + con_get_break()));
        con_wait_key(0);
        tell(tellfd, 'R');
        tell(tellfd, (char)con_getch());
        con_set_break(1);
        tell(tellfd, 'S');
        for (;;) tell(tellfd, (char)con_getch());
    });
    // A new terminal generates signals: that is the state found at start-up.
    ASSERT_TRUE(wait_reports(c, 2));
    EXPECT_EQ(c.reports, "1R");
    tell(c.master, '\x03');
    ASSERT_TRUE(wait_reports(c, 4));
    EXPECT_EQ(c.reports, "1R\x03S");
    tell(c.master, '\x03');
    ASSERT_TRUE(wait_reports(c, 7));
    EXPECT_EQ(c.reports, std::string("1R\x03SB\0\0", 7));
    kill(c.pid, SIGTERM);
    wait_end(c);
    expect_modes_restored(c);
    close_child(c);
}

TEST(TerminalPty, PrinterIsAFileOrDeviceAndFailuresAreReported) {
    TempDir tmp("kvprn");
    const std::string dir = tmp.dir.string();
    const std::string named = dir + "/named.prn";
    {
        FILE* f = std::fopen(named.c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    struct Case {
        const char* printer;  // nullptr: the default
        std::string reported;
    } const cases[] = {
        {named.c_str(),
         "11"
         "11"},  // opened and written, twice
        {nullptr,
         "11"
         "11"},
        {"/dev/full",
         "10"
         "10"},  // a device that refuses the bytes
        {"/nonexistent-kv/p.prn",
         "00"
         "00"},
    };
    for (const Case& k : cases) {
        Options o;
        o.env.push_back({"KV_TEST_DIR", dir.c_str()});
        if (k.printer) o.env.push_back({"KORVANTA_PRINTER", k.printer});
        else unsetenv("KORVANTA_PRINTER");
        Child c = spawn(
            [](int tellfd) {
                if (chdir(std::getenv("KV_TEST_DIR")) != 0) _exit(98);
                con_use_terminal();
                for (const char* text : {"AB", "C\f"}) {
                    bool open = con_prn_open(), ok = true;
                    ok = con_prn_write((const uint8_t*)text, std::strlen(text));
                    con_prn_close();
                    tell(tellfd, open ? '1' : '0');
                    tell(tellfd, ok ? '1' : '0');
                }
                con_exit(0);
            },
            o);
        EXPECT_EQ(wait_end(c) >> 8, 0);
        pump(c, 50);
        EXPECT_EQ(c.reports, k.reported) << (k.printer ? k.printer : "default");
        close_child(c);
    }
    EXPECT_EQ(slurp(named), "xABC\f");
    EXPECT_EQ(slurp(dir + "/korvanta.prn"), "ABC\f");
}

// A printer that takes nothing: a FIFO that no program reads, one whose
// reader has stopped (its pipe full), one whose reader goes away. The page
// fails at once or within the printer's time-out and the program goes on;
// a termination signal or Ctrl-Break during the wait is acted on at once.
TEST(TerminalPty, PrinterThatTakesNothingFailsInBoundedTime) {
    TempDir tmp("kvlp");
    const std::string fifo = (tmp.dir / "lp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    enum Reader { None, Stopped, Gone };
    struct Case {
        const char* what;
        Reader reader;
        int sig;             // sent during the wait
        char opened;         // 'o' opened, 'n' not
        int min_ms, max_ms;  // how long the page took to fail
        std::string after;   // keys the program reads next
    } const cases[] = {
        {"nobody reads", None, 0, 'n', 0, 500, "k"},
        {"the reader stopped", Stopped, 0, 'o', 4500, 8000, "k"},
        {"the reader went away", Gone, 0, 'o', 0, 500, "k"},
        {"Ctrl-Break during the wait", Stopped, SIGINT, 'o', 0, 1500, std::string("\0\0k", 3)},
        {"terminated during the wait", Stopped, SIGTERM, 'o', -1, -1, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Options o;
        o.env.push_back({"KORVANTA_PRINTER", fifo.c_str()});
        Child c = spawn(
            [](int tellfd) {
                con_use_terminal();
                con_on_break([] { return 1; });
                tell(tellfd, 'R');
                con_getch();  // the reader is ready
                bool open = con_prn_open();
                tell(tellfd, open ? 'o' : 'n');
                con_getch();  // the test says when
                std::string page(2000, 'p');
                int64_t t0 = now_ms();
                bool ok = open && con_prn_write((const uint8_t*)page.data(), page.size());
                char line[32];
                int n = std::snprintf(line, sizeof line, "%c%lld.", ok ? '1' : '0', (long long)(now_ms() - t0));
                tell(tellfd, line, (size_t)n);
                for (;;) tell(tellfd, (char)con_getch());
            },
            o);
        // The reader is opened here, after the fork, so that the child
        // does not hold it too.
        ASSERT_TRUE(wait_reports(c, 1));
        int rd = -1, wr = -1;
        if (k.reader != None) rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (k.reader == Stopped) {
            wr = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            char fill[4096] = {};
            while (write(wr, fill, sizeof fill) > 0) {
            }
        }
        tell(c.master, 'o');
        ASSERT_TRUE(wait_reports(c, 2));
        EXPECT_EQ(c.reports.substr(0, 2), std::string("R") + k.opened);
        if (k.reader == Gone) {
            close(rd);
            rd = -1;
        }
        tell(c.master, 'g');
        if (k.sig) {
            pump(c, 300);
            kill(c.pid, k.sig);
        }
        if (k.sig == SIGTERM) {
            int64_t t0 = now_ms();
            int status = wait_end(c);
            EXPECT_LT(now_ms() - t0, 2000);
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
            expect_modes_restored(c);
        } else {
            pump(c, 10000, [&] { return c.reports.find('.') != std::string::npos; });
            tell(c.master, 'k');
            wait_reports(c, c.reports.find('.') + 1 + k.after.size());
            long long ms = -1;
            ASSERT_EQ(std::sscanf(c.reports.c_str() + 2, "0%lld.", &ms), 1) << c.reports;
            EXPECT_GE(ms, k.min_ms);
            EXPECT_LE(ms, k.max_ms);
            EXPECT_EQ(c.reports.substr(c.reports.find('.') + 1), k.after);
            kill(c.pid, SIGTERM);
            EXPECT_EQ(wait_end(c) >> 8, 128 + SIGTERM);
        }
        close_child(c);
        if (rd >= 0) close(rd);
        if (wr >= 0) close(wr);
    }
}

// Two programs print to one file at once: it holds their pages whole, one
// after the other.
TEST(TerminalPty, PagesOfTwoProgramsNeverMix) {
    TempDir tmp("kvmix");
    const std::string file = (tmp.dir / "shared.prn").string();
    const int pages = 60;
    std::vector<Child> children;
    for (const char* letter : {"A", "B"}) {
        Options o;
        o.env.push_back({"KORVANTA_PRINTER", file.c_str()});
        o.env.push_back({"KV_LETTER", letter});
        children.push_back(spawn(
            [](int tellfd) {
                con_use_terminal();
                clr_scrn("");
                std::string row(80, std::getenv("KV_LETTER")[0]);
                for (int r = 2; r <= 24; ++r) scrn_map(row.c_str(), r, 1);
                tell(tellfd, 'R');
                con_getch();
                for (int i = 0; i < pages; ++i) prn_scrn();
                con_exit(0);
            },
            o));
    }
    for (Child& c : children) ASSERT_TRUE(wait_reports(c, 1));
    for (Child& c : children) tell(c.master, 'g');
    for (Child& c : children) {
        EXPECT_EQ(wait_end(c, 20000) >> 8, 0);
        close_child(c);
    }
    const std::string header = "\r\n\r\n The current window is 0\r\n\r\n";
    std::string all = slurp(file);
    int seen[2] = {0, 0};
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\f', at);
        ASSERT_NE(end, std::string::npos);
        std::string page = all.substr(at, end - at);
        at = end + 1;
        ASSERT_EQ(page.size(), header.size() + 25 * 82) << page;
        EXPECT_EQ(page.compare(0, header.size(), header), 0);
        char letter = page[header.size() + 82];
        ASSERT_TRUE(letter == 'A' || letter == 'B') << page;
        for (int r = 2; r <= 24; ++r)
            EXPECT_EQ(page.substr(header.size() + (r - 1) * 82, 82), std::string(80, letter) + "\r\n");
        ++seen[letter - 'A'];
    }
    EXPECT_EQ(seen[0], pages);
    EXPECT_EQ(seen[1], pages);
}

// Standard input and output left non-blocking by another program: a
// terminal that stops taking output is waited on, not spun on, and the
// flag is put back at the end.
TEST(TerminalPty, NonBlockingTerminalIsWaitedOnAndPutBack) {
    Child c = spawn([](int tellfd) {
        fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
        con_use_terminal();
        con_wait_key(0);
        tell(tellfd, 'R');
        struct rusage r0, r1;
        getrusage(RUSAGE_SELF, &r0);
        // Far more screens than the terminal's buffer holds.
        for (int i = 0; i < 200; ++i) {
            for (int cell = 0; cell < CON_ROWS * CON_COLS; ++cell)
                con_screen[cell * 2] = (uint8_t)('a' + (i + cell) % 26);
            con_backend()->present();
        }
        getrusage(RUSAGE_SELF, &r1);
        long cpu_ms =
            (r1.ru_utime.tv_sec - r0.ru_utime.tv_sec) * 1000 + (r1.ru_utime.tv_usec - r0.ru_utime.tv_usec) / 1000 +
            (r1.ru_stime.tv_sec - r0.ru_stime.tv_sec) * 1000 + (r1.ru_stime.tv_usec - r0.ru_stime.tv_usec) / 1000;
        char line[32];
        int n = std::snprintf(line, sizeof line, "%ld.", cpu_ms);
        tell(tellfd, line, (size_t)n);
        con_exit(0);
    });
    ASSERT_TRUE(wait_reports(c, 1));
    EXPECT_FALSE(fcntl(c.slave, F_GETFL) & O_NONBLOCK);
    // The terminal takes nothing for a second and a half.
    struct pollfd tellfd = {c.report, POLLIN, 0};
    poll(&tellfd, 1, 1500);
    EXPECT_EQ(c.reports, "R");
    pump(c, 10000, [&] { return c.reports.find('.') != std::string::npos; });
    EXPECT_EQ(wait_end(c) >> 8, 0);
    long cpu = -1;
    ASSERT_EQ(std::sscanf(c.reports.c_str(), "R%ld.", &cpu), 1) << c.reports;
    EXPECT_LT(cpu, 600);
    EXPECT_TRUE(fcntl(c.slave, F_GETFL) & O_NONBLOCK);
    close_child(c);
}

// A paste far larger than any key buffer: keys wait in the terminal's own
// queue, the program's memory stays as it was, and no key is lost.
TEST(TerminalPty, TypedAheadWaitsInTheTerminal) {
    Child c = spawn([](int tellfd) {
        con_use_terminal();
        con_wait_key(0);
        struct rusage r0, r1;
        getrusage(RUSAGE_SELF, &r0);
        tell(tellfd, 'R');
        con_sleep(55);  // about three seconds of pasting
        getrusage(RUSAGE_SELF, &r1);
        int wrong = 0;
        for (int i = 0; i < 20000; ++i) wrong += con_getch() != (uint8_t)('a' + i % 26);
        char line[64];
        int n = std::snprintf(line, sizeof line, "%ld %d.", r1.ru_maxrss - r0.ru_maxrss, wrong);
        tell(tellfd, line, (size_t)n);
        for (;;) con_getch();
    });
    ASSERT_TRUE(wait_reports(c, 1));
    std::string paste;
    for (int i = 0; i < (19 << 20); ++i) paste += (char)('a' + i % 26);
    fcntl(c.master, F_SETFL, fcntl(c.master, F_GETFL) | O_NONBLOCK);
    size_t sent = 0;
    int64_t end = now_ms() + 2500;
    while (sent < paste.size() && now_ms() < end) {
        ssize_t n = write(c.master, paste.data() + sent, std::min<size_t>(paste.size() - sent, 65536));
        if (n > 0) sent += (size_t)n;
        else poll(nullptr, 0, 5);
        char buf[4096];
        while (read(c.master, buf, sizeof buf) > 0) {
        }
    }
    // The rest of what the program reads comes after its sleep.
    size_t want = 20000;
    while (sent < want) {
        ssize_t n = write(c.master, paste.data() + sent, want - sent);
        if (n > 0) sent += (size_t)n;
        pump(c, 5);
    }
    pump(c, 10000, [&] { return c.reports.find('.') != std::string::npos; });
    long grown_kb = -1;
    int wrong = -1;
    ASSERT_EQ(std::sscanf(c.reports.c_str(), "R%ld %d.", &grown_kb, &wrong), 2) << c.reports;
    EXPECT_LT(grown_kb, 2048);
    EXPECT_EQ(wrong, 0);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(wait_end(c) >> 8, 128 + SIGTERM);
    close_child(c);
}

TEST(TerminalPty, ClockDateDiscAndMemoryAreTheHostsFigures) {
    Child c = spawn([](int tellfd) {
        con_use_terminal();
        int y, m, d;
        con_date(&y, &m, &d);
        uint64_t avail = 0, total = 0;
        bool disk = con_disk_free(&avail, &total);
        char line[200];
        int n = std::snprintf(line, sizeof line, "%u %d %d %d %d %llu %llu %lld\n", con_ticks(), y, m, d, disk,
                              (unsigned long long)avail, (unsigned long long)total, (long long)con_free_memory());
        tell(tellfd, line, (size_t)n);
        con_exit(0);
    });
    EXPECT_EQ(wait_end(c) >> 8, 0);
    pump(c, 50);
    unsigned ticks = 0;
    int y = 0, m = 0, d = 0, disk = 0;
    unsigned long long avail = 0, total = 0;
    long long memory = 0;
    ASSERT_EQ(std::sscanf(c.reports.c_str(), "%u %d %d %d %d %llu %llu %lld", &ticks, &y, &m, &d, &disk, &avail, &total,
                          &memory),
              8)
        << c.reports;
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    double tod = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    double diff = std::abs(ticks / (1193182.0 / 65536.0) - tod);
    EXPECT_TRUE(diff < 3 || diff > 86400 - 3) << ticks << " ticks at " << tod << " s";
    EXPECT_LT(ticks, 0x1800B0u);
    EXPECT_EQ(y, tm.tm_year + 1900);
    EXPECT_EQ(m, tm.tm_mon + 1);
    EXPECT_EQ(d, tm.tm_mday);
    EXPECT_EQ(disk, 1);
    EXPECT_GT(total, 0u);
    EXPECT_LE(avail, total);
    long long mem_total_kb = 0;
    std::string info = slurp("/proc/meminfo");
    ASSERT_EQ(std::sscanf(info.c_str(), "MemTotal: %lld kB", &mem_total_kb), 1);
    EXPECT_GT(memory, 0);
    EXPECT_LE(memory, mem_total_kb * 1024);
    close_child(c);
}

TEST(TerminalPty, ToneRingsTheBellWhenItStarts) {
    Child c = spawn([](int tellfd) {
        con_use_terminal();
        con_wait_key(0);
        tell(tellfd, 'R');
        // starts, changes pitch, stops, starts again: two bells; the
        // start-up drew none
        for (int divisor : {4000, 2500, 0, 0, 1000}) con_tone(divisor);
        con_wait_key(0);
        tell(tellfd, 'D');
        for (;;) con_getch();
    });
    ASSERT_TRUE(wait_reports(c, 2));
    pump(c, 100);
    EXPECT_EQ(std::count(c.output.begin(), c.output.end(), '\a'), 2);
    kill(c.pid, SIGTERM);
    wait_end(c);
    close_child(c);
}

TEST(TerminalPty, EscapeDelayDecidesBetweenEscAndAlt) {
    struct Case {
        const char* delay;  // ESCDELAY, nullptr: the default
        std::string want;
    } const cases[] = {
        {nullptr, "\x1bx"},
        {"1500", std::string{'\0', (char)SC_ALT_X}},
    };
    for (const Case& k : cases) {
        Options o;
        if (k.delay) o.env.push_back({"ESCDELAY", k.delay});
        Child c = spawn(echo_keys, o);
        ASSERT_TRUE(wait_reports(c, 1));
        tell(c.master, '\x1b');
        pump(c, 300);
        tell(c.master, 'x');
        ASSERT_TRUE(wait_reports(c, 3));
        EXPECT_EQ(c.reports.substr(1), k.want) << (k.delay ? k.delay : "default");
        kill(c.pid, SIGTERM);
        wait_end(c);
        close_child(c);
    }
}

namespace {

// A child that reports its keys; 'q' ends it normally, 's' crashes it.
void keys_then_end(int tellfd) {
    con_use_terminal();
    con_wait_key(0);
    tell(tellfd, 'R');
    for (;;) {
        uint8_t k = con_getch();
        if (k == 'q') con_exit(0);
        if (k == 's') raise(SIGSEGV);
        tell(tellfd, (char)k);
    }
}

const std::string META_ON = "\x1b[?1036s\x1b[?1036h";
const std::string META_BACK = "\x1b[?1036r";

}  // namespace

// Reports that an earlier program left switched on (mouse, focus, paste)
// never reach the program as keys: each is dropped with the bell.
TEST(TerminalPty, ReportsLeftOnByAnotherProgramAreDroppedWithTheBell) {
    Child c = spawn(echo_keys);
    ASSERT_TRUE(wait_reports(c, 1));
    c.output.clear();
    const std::string typed =
        "a"
        "\x1b[M !!"
        "\x1b[<0;12;5M"
        "\x1b[<0;12;5m"
        "\x1b[I"
        "b"
        "\x1b[200~"
        "c"
        "\x1b[201~"
        "\x1b]11;rgb:0000/0000/0000\x07"
        "d";
    tell(c.master, typed.data(), typed.size());
    ASSERT_TRUE(wait_reports(c, 5));
    pump(c, 200);
    EXPECT_EQ(c.reports, "Rabcd");
    EXPECT_GE(std::count(c.output.begin(), c.output.end(), '\a'), 1);
    kill(c.pid, SIGTERM);
    wait_end(c);
    close_child(c);
}

// xterm's Meta: the program asks for Esc first and puts the mode back on
// every way out; where the terminal still sets the eighth bit in a locale
// without UTF-8, those bytes are the Alt keys too.
TEST(TerminalPty, XtermMetaKeysAndTheirModeOnEveryWayOut) {
    struct Case {
        const char* term;
        const char* lang;
        char end;  // 'q' normal end, 's' crash, 0 SIGTERM
        std::string alt_x, alt_p;
    } const cases[] = {
        {"xterm-256color", "C.UTF-8", 'q', "\x1bx", "\x1bp"},
        {"xterm", "C", 0, "\xf8", "\xf0"},
        {"xterm-256color", "C.UTF-8", 's', "\x1bx", "\x1bp"},
        {"linux", "C.UTF-8", 'q', "\x1bx", "\x1bp"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.term) + " " + k.lang + " " + (k.end ? k.end : 'T'));
        Options o;
        o.term = k.term;
        o.lang = k.lang;
        Child c = spawn(keys_then_end, o);
        ASSERT_TRUE(wait_reports(c, 1));
        std::string typed = k.alt_x + k.alt_p;
        tell(c.master, typed.data(), typed.size());
        ASSERT_TRUE(wait_reports(c, 5));
        EXPECT_EQ(c.reports, (std::string{'R', '\0', (char)SC_ALT_X, '\0', (char)SC_ALT_P}));
        if (k.end) tell(c.master, k.end);
        else kill(c.pid, SIGTERM);
        wait_end(c);
        expect_modes_restored(c);
        if (std::strncmp(k.term, "xterm", 5) == 0) {
            size_t on = c.output.find(META_ON);
            size_t last = c.output.rfind("\x1b[?1036");
            ASSERT_NE(on, std::string::npos);
            EXPECT_GT(last, on);
            EXPECT_EQ(c.output.compare(last, META_BACK.size(), META_BACK), 0);
        } else {
            EXPECT_EQ(c.output.find("1036"), std::string::npos);
        }
        close_child(c);
    }
}

// Stopped by SIGTSTP as a job of a shell with job control, then continued
// as `fg` does: while stopped the terminal is the shell's, afterwards the
// whole screen comes back and keys are read raw again.
TEST(TerminalPty, SuspendAndResume) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    Child c = spawn([&go](int tellfd) {
        // This process is the shell: the program runs as a job in a
        // process group of its own (a stop is void in an orphaned group).
        close(go[1]);
        signal(SIGTTOU, SIG_IGN);
        int start[2];
        if (pipe(start) != 0) _exit(97);
        pid_t job = fork();
        if (job == 0) {
            char b;
            close(start[1]);
            if (read(start[0], &b, 1) != 1) _exit(96);
            signal(SIGTTOU, SIG_DFL);
            con_use_terminal();
            for (int r = 0; r < CON_ROWS; ++r) {
                char text[8];
                std::snprintf(text, sizeof text, "Row%02d", r);
                for (int i = 0; i < 5; ++i) {
                    con_screen[(r * CON_COLS + 30 + i) * 2] = (uint8_t)text[i];
                    con_screen[(r * CON_COLS + 30 + i) * 2 + 1] = 0x07;
                }
            }
            con_wait_key(0);
            tell(tellfd, 'R');
            for (;;) tell(tellfd, (char)con_getch());
        }
        setpgid(job, job);
        tcsetpgrp(0, job);
        char line[32];
        int n = std::snprintf(line, sizeof line, "%d\n", (int)job);
        tell(tellfd, line, (size_t)n);
        close(start[0]);
        tell(start[1], 'g');
        for (;;) {
            int status;
            if (waitpid(job, &status, WUNTRACED) != job) _exit(95);
            if (!WIFSTOPPED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 94);
            tcsetpgrp(0, getpgrp());
            tell(tellfd, 'S');
            char b;
            if (read(go[0], &b, 1) != 1) _exit(93);
            tcsetpgrp(0, job);
            kill(-job, SIGCONT);
        }
    });
    close(go[0]);
    pump(c, 5000, [&] { return c.reports.find('R') != std::string::npos; });
    ASSERT_NE(c.reports.find('R'), std::string::npos) << c.reports;
    pid_t job = std::atoi(c.reports.c_str());
    ASSERT_GT(job, 0);
    c.reports.clear();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        kill(job, SIGTSTP);
        ASSERT_TRUE(wait_reports(c, 1));
        EXPECT_EQ(c.reports, "S");
        pump(c, 100);
        expect_modes_restored(c);
        EXPECT_NE(c.output.rfind(LEAVE_ALT), std::string::npos);
        EXPECT_EQ(c.output.compare(c.output.rfind("\x1b[?1036"), META_BACK.size(), META_BACK), 0);
        c.output.clear();
        c.reports.clear();
        tell(go[1], 'f');
        auto all_rows = [&] {
            for (int r = 0; r < CON_ROWS; ++r) {
                char text[8];
                std::snprintf(text, sizeof text, "Row%02d", r);
                if (c.output.find(text) == std::string::npos) return false;
            }
            return true;
        };
        pump(c, 5000, all_rows);
        EXPECT_TRUE(all_rows()) << c.output;
        struct termios t;
        ASSERT_EQ(tcgetattr(c.slave, &t), 0);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_NE(c.output.find(META_ON), std::string::npos);
        tell(c.master, "k", 1);
        ASSERT_TRUE(wait_reports(c, 1));
        EXPECT_EQ(c.reports, "k");
        c.reports.clear();
    }
    kill(job, SIGTERM);
    wait_end(c);
    expect_modes_restored(c);
    close(go[1]);
    close_child(c);
}

namespace {

// The look of a character as a terminal would show it: the SGR state in
// force when it was written.
struct Sgr {
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false, dim = false;
};

std::map<char, Sgr> looks(const std::string& out) {
    std::map<char, Sgr> seen;
    Sgr now;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char ch = (unsigned char)out[i];
        if (ch == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
            size_t end = out.find_first_not_of("0123456789;?", i + 2);
            if (end == std::string::npos) break;
            if (out[end] == 'm') {
                std::string params = out.substr(i + 2, end - i - 2) + ";";
                for (size_t p = 0, semi; (semi = params.find(';', p)) != std::string::npos; p = semi + 1) {
                    int v = std::atoi(params.substr(p, semi - p).c_str());
                    if (v == 0) now = Sgr();
                    else if (v == 1) now.bold = true;
                    else if (v == 2) now.dim = true;
                    else if (v == 22) now.bold = now.dim = false;
                    else if (v >= 30 && v <= 37) now.fg = v - 30;
                    else if (v == 39) now.fg = -1;
                    else if (v >= 40 && v <= 47) now.bg = v - 40;
                    else if (v == 49) now.bg = -1;
                }
            }
            i = end;
        } else if (ch == 0x1b) {
            i += i + 1 < out.size() && (out[i + 1] == '(' || out[i + 1] == ')') ? 2 : 1;
        } else if (ch > ' ' && ch < 0x7f) {
            seen[(char)ch] = now;
        }
    }
    return seen;
}

}  // namespace

// With eight colours, black and grey on black cannot use the terminal's own
// pair 0: black on black is blank text, grey on black dim white.
TEST(TerminalPty, EightColoursShowBlackAndGreyOnBlack) {
    struct Cell {
        char ch;
        uint8_t attr;
        int fg, bg;
        bool bold, dim;
    } const cells[] = {
        {'G', 0x08, 7, 0, false, true},   // grey on black
        {'W', 0x07, 7, 0, false, false},  // white on black
        {'H', 0x0F, 7, 0, true, false},   // bright white on black
        {'K', 0x70, 0, 7, false, false},  // black on white
        {'B', 0x01, 4, 0, false, false},  // blue on black
    };
    Options o;
    o.term = "xterm";
    Child c = spawn(
        [&cells](int tellfd) {
            con_use_terminal();
            int col = 10;
            for (const Cell& k : cells) {
                con_screen[(CON_COLS + col) * 2] = (uint8_t)k.ch;
                con_screen[(CON_COLS + col) * 2 + 1] = k.attr;
                col += 2;
            }
            con_screen[(CON_COLS + col) * 2] = 'Q';  // black on black
            con_screen[(CON_COLS + col) * 2 + 1] = 0x00;
            con_wait_key(0);
            tell(tellfd, 'D');
            for (;;) con_getch();
        },
        o);
    ASSERT_TRUE(wait_reports(c, 1));
    pump(c, 200);
    std::map<char, Sgr> seen = looks(c.output);
    for (const Cell& k : cells) {
        SCOPED_TRACE(k.ch);
        ASSERT_EQ(seen.count(k.ch), 1u);
        EXPECT_EQ(seen[k.ch].fg, k.fg);
        EXPECT_EQ(seen[k.ch].bg, k.bg);
        EXPECT_EQ(seen[k.ch].bold, k.bold);
        EXPECT_EQ(seen[k.ch].dim, k.dim);
    }
    EXPECT_EQ(seen.count('Q'), 0u) << "black on black shows its text";
    kill(c.pid, SIGTERM);
    wait_end(c);
    close_child(c);
}
