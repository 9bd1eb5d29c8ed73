// The real program in a real xterm on a virtual X display, typed at with
// xdotool as a user would: Alt-X and Alt-P with xterm's own settings, and
// xterm's Meta mode as it was once the program has ended. xterm prints its
// screen (F12 is bound to its print action) to a file the test reads.
#include <fcntl.h>
#include <poll.h>

#include "pane.h"

namespace {

pid_t start(const std::vector<std::string>& argv, const fs::path& err, int keep_fd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(e, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep_fd) close(fd);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The pane's script, in the xterm: xterm's answer on mode 1036 and the
// terminal's modes before and after the program, and its status.
const char XTERM_SH[] =
    "mode() { stty raw -echo; printf '\\033[?1036$p'\n"
    "  timeout --foreground 3 dd bs=1 count=11 2>/dev/null > \"$1\"; stty sane; }\n"
    "mode meta.before; stty -g > modes.before\n"
    "KORVANTA_PRINTER=out.prn \"$1\" 2> prog.err; echo $? > rc.part\n"
    "stty -g > modes.after; mode meta.after; mv rc.part prog.rc\n";

struct Xterm {
    TempDir home{"kvxterm"};
    const fs::path& dir = home.dir;
    pid_t xvfb = -1, xterm = -1;
    std::string display;
    const char* old_display = std::getenv("DISPLAY");
    std::string kept_display = old_display ? old_display : "";

    Xterm() { spit(dir / "run.sh", XTERM_SH); }
    ~Xterm() {
        stop(xterm);
        stop(xvfb);
        if (old_display) setenv("DISPLAY", kept_display.c_str(), 1);
        else unsetenv("DISPLAY");
    }

    // An empty text, or what went wrong.
    std::string open() {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        xvfb = start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                     dir / "xvfb.err", fds[1]);
        close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char buf[16];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, (size_t)n);
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        while (!number.empty() && number.back() == '\n') number.pop_back();
        if (number.empty()) return "Xvfb did not start: " + slurp(dir / "xvfb.err");
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        std::string cmd = "cd '" + dir.string() +
                          "' && exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -geometry 80x25 "
                          "-xrm 'XTerm*printerCommand: cat >> screen.txt' -xrm 'XTerm*printAttributes: 0' "
                          "-xrm 'XTerm*VT100.translations: #override <Key>F12: print()' "
                          "-e sh run.sh '" KV_BINARY "'";
        xterm = start({"sh", "-c", cmd}, dir / "xterm.err");
        std::string window;
        wait_for([&] {
            window = run({"xdotool", "search", "--onlyvisible", "--class", "xterm"});
            return !window.empty();
        });
        if (window.empty()) return "xterm did not start: " + slurp(dir / "xterm.err");
        window = window.substr(0, window.find('\n'));
        run({"xdotool", "windowfocus", "--sync", window});
        return "";
    }

    void key(const std::string& name) const { run({"xdotool", "key", name}); }

    // xterm's screen as it prints it: 25 lines.
    std::string screen() const {
        std::error_code ec;
        fs::remove(dir / "screen.txt", ec);
        key("F12");
        std::string s;
        wait_for(
            [&] {
                s = slurp(dir / "screen.txt");
                return std::count(s.begin(), s.end(), '\n') >= 25;
            },
            5);
        return s;
    }
    bool shows(const std::string& text) const {
        return wait_for([&] { return screen().find(text) != std::string::npos; }, 15);
    }
};

}  // namespace

TEST(Xterm, AltKeysWithXtermsOwnSettings) {
    if (on_path("Xvfb").empty() || on_path("xterm").empty() || on_path("xdotool").empty())
        GTEST_SKIP() << "Xvfb, xterm or xdotool is not installed";
    Xterm x;
    std::string failure = x.open();
    ASSERT_EQ(failure, "") << "the X display or xterm could not be started";
    ASSERT_TRUE(x.shows("Press any key to continue")) << x.screen();
    x.key("space");
    ASSERT_TRUE(x.shows("Menu selection:")) << x.screen();
    // At the menu bar: Alt-P prints, Alt-X asks.
    x.key("alt+p");
    EXPECT_TRUE(wait_for([&] { return slurp(x.dir / "out.prn").find("Menu selection:") != std::string::npos; }));
    x.key("alt+x");
    ASSERT_TRUE(x.shows("Do you want to terminate")) << x.screen();
    x.key("n");
    ASSERT_TRUE(x.shows("Menu selection:")) << x.screen();
    // In a field.
    x.key("f");
    x.key("Return");
    ASSERT_TRUE(x.shows("Recall Data from a (F)ile")) << x.screen();
    x.key("alt+x");
    ASSERT_TRUE(x.shows("Do you want to terminate")) << x.screen();
    x.key("y");
    ASSERT_TRUE(wait_for([&] { return fs::exists(x.dir / "prog.rc"); }, 15)) << x.screen();
    EXPECT_EQ(slurp(x.dir / "prog.rc"), "0\n");
    EXPECT_EQ(slurp(x.dir / "prog.err"), "");
    std::string before = slurp(x.dir / "modes.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(slurp(x.dir / "modes.after"), before);
    // xterm's default: Meta sets the eighth bit. So it is again.
    EXPECT_EQ(slurp(x.dir / "meta.before"), "\x1b[?1036;2$y");
    EXPECT_EQ(slurp(x.dir / "meta.after"), "\x1b[?1036;2$y");
}
