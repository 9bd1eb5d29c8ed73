#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

void fresh() {
    vcon::install();
    kit_reset();
    app_reset();
}

void start_kit(int top_line) {
    fresh();
    CLR_TONE = 0;
    TOP_LINE = (uint8_t)top_line;
    clr_scrn("");
    vcon::state().tones.clear();
}

void start_menus() {
    fresh();
    TOP_LINE = 1;
    clr_scrn("");
}

int occurrences(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++n;
    return n;
}

void feed_when_quiet(std::vector<std::vector<uint8_t>> keys) {
    auto queue = std::make_shared<std::deque<std::vector<uint8_t>>>(keys.begin(), keys.end());
    vcon::state().feed = [queue] {
        if (vcon::state().tone_divisor != 0 || queue->empty()) return false;
        for (uint8_t b : queue->front()) vcon::key(b);
        queue->pop_front();
        return true;
    };
}

void end_key(int key, bool ends) {
    if (key < 0 || key > 255 || (key >= K_PRINT_FIRST && key < 128)) {
        ADD_FAILURE() << "no end key can be " << key;
        return;
    }
    int word = key < K_PRINT_FIRST ? key / 16 : key < K_F10 ? (key - 96) / 16 : (key - 128) / 16;
    uint16_t bit = (uint16_t)(1u << (key % 16));
    if (ends) KEYMATCH[word] |= bit;
    else KEYMATCH[word] &= (uint16_t)~bit;
}

void press(const std::string& keys) {
    struct Named {
        const char* name;
        int ext;  // scan code of an extended key, or -1
        int byte;
    };
    static const Named names[] = {
        {"U", SC_UP, 0},       {"D", SC_DOWN, 0},  {"L", SC_LEFT, 0},  {"R", SC_RIGHT, 0},  {"ST", SC_SHIFT_TAB, 0},
        {"F1", SC_F1, 0},      {"F2", SC_F2, 0},   {"F10", SC_F10, 0}, {"AX", SC_ALT_X, 0}, {"BS", -1, K_BS},
        {"CBS", -1, K_RUBOUT}, {"TAB", -1, K_TAB}, {"ESC", -1, K_ESC},
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            vcon::key((uint8_t)keys[i]);
            continue;
        }
        size_t e = keys.find('>', i);
        std::string k = keys.substr(i + 1, e - i - 1);
        i = e;
        bool found = false;
        for (const Named& n : names) {
            if (k != n.name) continue;
            if (n.ext >= 0) vcon::ext((uint8_t)n.ext);
            else vcon::key((uint8_t)n.byte);
            found = true;
        }
        if (!found) ADD_FAILURE() << "unknown key " << k;
    }
}

// ------------------------------------------------------------ files

TempDir::TempDir(const char* tag) {
    std::string t = (fs::temp_directory_path() / (std::string(tag) + "XXXXXX")).string();
    if (!mkdtemp(t.data())) ADD_FAILURE() << "no scratch directory";
    dir = t;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

std::vector<std::string> TempDir::files() const {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

Scratch::Scratch(const char* tag) : TempDir(tag) { fs::current_path(dir); }

Scratch::~Scratch() { fs::current_path(old); }

std::string slurp(const fs::path& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void spit(const fs::path& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

std::string fixture(const char* name) { return slurp(fs::path(KV_SOURCE_DIR "/tests/fixtures") / name); }

void copy_fixture(const char* name, const fs::path& to) { spit(to, fixture(name)); }

// ------------------------------------------------------------ the screen

std::string trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string trimmed(int r, int c, int n) {
    std::string s = vcon::text(r, c, n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

::testing::AssertionResult shows_error(const std::string& text, int number) {
    std::string area = vcon::text(25, 41, 39);
    std::string num = std::to_string(number);
    num = "#" + std::string(num.size() < 5 ? 5 - num.size() : 0, ' ') + num;
    if (area.find(text.empty() ? num : text + " " + num) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "error area: [" << area << "]";
}

::testing::AssertionResult shows_error(int number) { return shows_error("", number); }

::testing::AssertionResult asks_selection() {
    std::string prompt = vcon::text(25, 1, 39);
    int r, c;
    vcon::cursor(&r, &c);
    if (prompt == blanks(7) + "Menu selection:  " + blanks(15) && r == 24 && c == 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "prompt area: [" << prompt << "], cursor at " << r << "," << c;
}

// ------------------------------------------------------------ sessions

int play(const std::string& keys, std::vector<Stage> stages) {
    ERR_BEEP = 0;
    vcon::type(keys);
    size_t next = 0;
    vcon::state().feed = [&] {
        if (next >= stages.size()) return false;
        stages[next++]();
        return true;
    };
    int code = vcon::run([] { app_main(); });
    vcon::state().feed = nullptr;
    return code;
}

namespace session {

const std::string F10{'\0', (char)SC_F10};
const std::string ALTX{'\0', (char)SC_ALT_X};
const std::string START = "  ";
const std::string FINANCIALS = "f\r";

std::string fld(const std::string& s, size_t len) { return s.size() >= len ? s.substr(0, len) : s + "\r"; }

std::vector<LineItem*> assets_order() {
    return {&cash, &marksec, &accrec, &doubtacc, &inventory, &prepaidex, &other, &proppleq, &accdep, &invsub};
}
std::vector<LineItem*> liabilities_order() {
    return {&notes, &curldeb, &accountpay, &accrued, &liother, &longdebt, &othlong, &commonst, &retained};
}
std::vector<LineItem*> income_order() {
    return {&grossale, &goodcost, &operate, &otherex, &deprec, &intexpen, &inctax, &divcash};
}

std::string pass(const std::vector<LineItem*>& lines, int periods,
                 const std::function<std::string(LineItem*, int)>& text) {
    std::string k;
    for (LineItem* li : lines)
        for (int t = 0; t < periods; ++t) k += fld(text(li, t));
    return k;
}

std::string keep(const std::vector<LineItem*>& lines, int periods) {
    return pass(lines, periods, [](LineItem*, int) { return std::string(); });
}

}  // namespace session

// ------------------------------------------------------------ programs

namespace {

// Runs argv in a child, standard input from /dev/null when asked, and
// collects what it writes on standard output and, when err is given, on
// standard error; its exit status, or -1.
int collect(const std::vector<std::string>& argv, bool no_input, std::string* out, std::string* err) {
    int o[2], e[2] = {-1, -1};
    if (pipe(o) != 0) return -1;
    if (err && pipe(e) != 0) {
        close(o[0]);
        close(o[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(o[1], STDOUT_FILENO);
        if (err) dup2(e[1], STDERR_FILENO);
        if (no_input) {
            int none = open("/dev/null", O_RDONLY);
            dup2(none, STDIN_FILENO);
        }
        for (int fd : {o[0], o[1], e[0], e[1]})
            if (fd > STDERR_FILENO) close(fd);
        // A tmux started from a test is a server of its own, never the
        // session the tests may run in.
        unsetenv("TMUX");
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(o[1]);
    if (err) close(e[1]);
    struct pollfd fds[2] = {{o[0], POLLIN, 0}, {err ? e[0] : -1, POLLIN, 0}};
    std::string* into[2] = {out, err};
    int open_ends = err ? 2 : 1;
    char buf[4096];
    while (open_ends > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, (size_t)n);
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_ends;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string shell_word(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Ran shell(const std::string& cmd) {
    Ran r;
    r.code = collect({"sh", "-c", cmd}, true, &r.out, &r.err);
    return r;
}

Ran korvanta(const std::string& args) { return shell(shell_word(KV_BINARY) + " " + args); }

std::string run(const std::vector<std::string>& argv, int* rc) {
    std::string out;
    int code = collect(argv, false, &out, nullptr);
    if (rc) *rc = code;
    return out;
}

bool under_limits(const std::string& args, long from, long to, long step,
                  const std::function<void(long kb, const Ran& r)>& each) {
    std::string cli = shell_word((fs::path(KV_BINARY).parent_path() / "korvanta-cli").string());
    for (long kb = from; kb <= to; kb += step) {
        Ran r = shell("ulimit -v " + std::to_string(kb) + " && exec " + cli + " " + args);
        // The program's own words all begin with its name; the loader's do not.
        if (r.code == 127 && r.err.rfind("korvanta", 0) != 0) continue;
        each(kb, r);
        if (r.code == 0 || r.code == 1) return true;
    }
    return false;
}

std::string on_path(const char* prog) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');) {
        fs::path p = fs::path(d.empty() ? "." : d) / prog;
        if (access(p.c_str(), X_OK) == 0 && !fs::is_directory(p)) return p.string();
    }
    return "";
}

bool wait_for(const std::function<bool()>& done, double secs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool writes_in(pid_t pid, const fs::path& dir) {
    std::error_code ec;
    fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::string prefix = fs::weakly_canonical(dir).string() + "/";
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        std::string to = fs::read_symlink(e.path(), ec).string();
        if (ec || to.rfind(prefix, 0) != 0) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + e.path().filename().string());
        for (std::string key; info >> key;) {
            if (key != "flags:") continue;
            std::string flags;
            info >> flags;
            if (std::stoi(flags, nullptr, 8) & (O_WRONLY | O_RDWR)) return true;
        }
    }
    return false;
}
