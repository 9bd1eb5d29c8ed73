// The real program in a terminal: a tmux pane on a private server, one
// program run per pane, in a scratch directory of its own. The pane's
// script notes the terminal's modes before and after the run, the program's
// process id, its exit status and its standard error, so that a test can
// signal it and compare what it left behind. Every wait has a deadline and
// polls the pane.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace tmuxpane {

inline bool have_tmux() {
    int rc;
    run({"tmux", "-V"}, &rc);
    return rc == 0;
}

// The pane's script: modes before, the program (its process id noted,
// standard error to a file unless it is to reach the terminal, the optional
// standard input set, then the optional file size, open file and address
// space limits, after the redirections, which the shell makes with
// descriptors above 9), its status, modes after; then, when asked, the pane
// stays alive a while, so that what the program left on the terminal can be
// read.
const char RUN_SH[] =
    "stty -g > modes.before\n"
    "sh -c 'echo $$ > prog.pid\n"
    "  [ -n \"$KV_ERR_SHOWN\" ] || exec 2> prog.err\n"
    "  [ -z \"$KV_STDIN\" ] || exec < \"$KV_STDIN\"\n"
    "  [ -z \"$KV_LIMIT\" ] || ulimit -f \"$KV_LIMIT\"\n"
    "  [ -z \"$KV_FILES\" ] || ulimit -n \"$KV_FILES\"\n"
    "  [ -z \"$KV_MEMORY\" ] || ulimit -v \"$KV_MEMORY\"\n"
    "  exec \"$@\"' sh \"$@\"\n"
    "echo $? > rc.part; stty -g > modes.after; mv rc.part prog.rc\n"
    "[ -z \"$KV_HOLD\" ] || sleep \"$KV_HOLD\"\n";

struct Pane {
    TempDir home;
    const fs::path& dir = home.dir;
    std::string sock, socket;
    pid_t pid = -1;

    explicit Pane(const char* tag = "kvpane") : home(tag) {
        static int count = 0;
        sock = std::string("kvrely-") + std::to_string(getpid()) + "-" + std::to_string(++count);
        spit(dir / "run.sh", RUN_SH);
    }
    ~Pane() {
        if (pid > 0 && !fs::exists(dir / "prog.rc")) kill(pid, SIGKILL);
        tmux({"kill-server"});
        // The server leaves its socket behind.
        if (!socket.empty()) unlink(socket.c_str());
    }

    std::string tmux(std::vector<std::string> args, int* rc = nullptr) const {
        args.insert(args.begin(), {"tmux", "-L", sock, "-f", "/dev/null"});
        return run(args, rc);
    }

    // Starts the program with this TERM in an 80 x 25 pane; env holds more
    // NAME=value settings for the script (KV_LIMIT, KV_FILES, KV_MEMORY in
    // kB, KV_STDIN, KV_ERR_SHOWN, KV_HOLD), wrapper a command that runs the
    // program as its child.
    bool start(const std::string& term, const std::vector<std::string>& env = {},
               const std::vector<std::string>& wrapper = {}) {
        std::string cmd = "env LC_ALL=C.UTF-8";
        for (auto& e : env) cmd += " " + e;
        cmd += " sh run.sh env TERM=" + term;
        for (auto& w : wrapper) cmd += " '" + w + "'";
        cmd += " '" KV_BINARY "'";
        int rc;
        tmux({"start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";", "new-session", "-d", "-s", "m",
              "-x", "80", "-y", "25", "-c", dir.string(), cmd},
             &rc);
        if (rc != 0) return false;
        socket = tmux({"display-message", "-p", "#{socket_path}"});
        while (!socket.empty() && socket.back() == '\n') socket.pop_back();
        if (!wait_for([&] { return fs::exists(dir / "prog.pid"); })) return false;
        wait_for([&] { return !slurp(dir / "prog.pid").empty(); });
        pid = std::atoi(slurp(dir / "prog.pid").c_str());
        if (pid > 0 && !wrapper.empty()) {
            pid_t parent = pid;
            wait_for([&] { return (pid = program_child(parent)) > 0; });
        }
        return pid > 0;
    }

    // The child of a process that runs the program, or -1 (a wrapper may
    // have other children for a moment).
    static pid_t program_child(pid_t parent) {
        std::string p = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent);
        std::istringstream kids(slurp(p + "/children"));
        std::error_code ec;
        for (pid_t c; kids >> c;)
            if (fs::equivalent(fs::read_symlink("/proc/" + std::to_string(c) + "/exe", ec), KV_BINARY, ec)) return c;
        return -1;
    }

    // tmux key names (Enter, Escape, F10, M-x, ...).
    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> a = {"send-keys", "-t", "m"};
        a.insert(a.end(), names.begin(), names.end());
        tmux(a);
    }
    // Literal text.
    void type(const std::string& text) const { tmux({"send-keys", "-t", "m", "-l", text}); }

    std::string screen(bool escapes = false) const {
        return escapes ? tmux({"capture-pane", "-p", "-e", "-t", "m"}) : tmux({"capture-pane", "-p", "-t", "m"});
    }

    // The cursor's 0-based row and column.
    std::pair<int, int> cursor() const {
        std::istringstream in(tmux({"display-message", "-p", "-t", "m", "#{cursor_y} #{cursor_x}"}));
        std::pair<int, int> at(-1, -1);
        in >> at.first >> at.second;
        return at;
    }

    void resize(int cols, int rows) const {
        tmux({"resize-window", "-t", "m", "-x", std::to_string(cols), "-y", std::to_string(rows)});
    }

    bool shows(const std::string& text, double secs = 10) const {
        return wait_for([&] { return screen().find(text) != std::string::npos; }, secs);
    }

    // The program's exit status once it has ended, or -1 when it has not
    // within secs.
    int status(double secs = 15) const {
        if (!wait_for([&] { return fs::exists(dir / "prog.rc"); }, secs)) return -1;
        return std::atoi(slurp(dir / "prog.rc").c_str());
    }
    // The terminal shows its normal screen, not the program's own.
    bool normal_screen() const { return tmux({"display-message", "-p", "-t", "m", "#{alternate_on}"}) == "0\n"; }
    bool modes_kept() const {
        std::string a = slurp(dir / "modes.before"), b = slurp(dir / "modes.after");
        return !a.empty() && a == b;
    }
    std::string err() const { return slurp(dir / "prog.err"); }
    // The most address space the program has had, in kB, or -1.
    long peak_kb() const {
        std::string s = slurp("/proc/" + std::to_string(pid) + "/status");
        size_t at = s.find("VmPeak:");
        return at == std::string::npos ? -1 : std::atol(s.c_str() + at + 7);
    }

    // Alt-X answered yes: the program ends with 0, the terminal's modes as
    // they were and nothing on standard error.
    ::testing::AssertionResult quits(double secs = 10) const {
        keys({"M-x"});
        if (!shows("Do you want to terminate", secs))
            return ::testing::AssertionFailure() << "no terminate question:\n" << screen();
        type("y");
        int rc = status();
        if (rc != 0) return ::testing::AssertionFailure() << "ended with " << rc;
        if (!modes_kept()) return ::testing::AssertionFailure() << "terminal modes changed";
        if (!err().empty()) return ::testing::AssertionFailure() << "standard error: " << err();
        return ::testing::AssertionSuccess();
    }
};

// A program built with the address sanitizer, whose shadow memory needs
// more address space than any limit leaves.
inline bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Title screen, then the menu bar: true when both came up.
inline bool to_menu(const Pane& p) {
    if (!p.shows("Press any key to continue")) return false;
    p.type(" ");
    return p.shows("Financials");
}

}  // namespace tmuxpane

#define SKIP_WITHOUT_TMUX()                                         \
    do {                                                            \
        if (!tmuxpane::have_tmux()) GTEST_SKIP() << "no tmux here"; \
    } while (0)
