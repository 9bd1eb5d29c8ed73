// kvbench: the program's speed figures, each beside its reference.
//
//   1. idle CPU at the menu bar and in a field (real binary, pty)
//   2. start-up to the full title screen, beside a minimal ncurses program
//   3. terminal output per keystroke, beside a full repaint and the cells
//      that really changed (the latter on the virtual console)
//   4. keys per second for a whole scripted session (virtual console)
//   5. peak resident memory of the real binary in that session (pty),
//      beside dialog --menu, an ncurses menu program written in C
//   6. `report --format csv` over 10,000 generated data files in one run,
//      and its peak resident size beside a run over 1,000; the same run
//      with --format json beside it
//   7. the peak resident size of `report` in every format over 20,000
//      files, beside a run over 1,000
//   8. `import` of a statement table of 10,000 account rows
//   9. the CPU time of a one-file report, beside `cat` of the same file
//  10. `compare` of 1,000 of the batch's files in one run, and its peak
//      resident size beside a compare of 100
//  11. the CPU time of `trend` of one company of ten years (a data file and
//      its history), beside `report` of its data file
//  12. the peak resident size of `trend` over 1,000 companies of ten years,
//      beside 100
//
// Everything runs in a scratch directory that is removed at the end; with
// -o FILE the figures are also written to FILE as a Markdown table.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "books.h"
#include "child.h"
#include "import/import.h"
#include "report/cli.h"
#include "script.h"
#include "spawner.h"
#include "vrun.h"

namespace {

const char* const BINARY = KV_BINARY;
const char* const FLOOR = KV_FLOOR;
const char MARKER[] = "continue";  // last word of both title screens

constexpr double IDLE_SECONDS = 10.0;
constexpr int STARTUP_RUNS = 7;
constexpr double THROUGHPUT_SECONDS = 2.0;
constexpr double IDLE_GOAL_PCT = 0.1;
constexpr double STARTUP_GOAL = 2.0;
constexpr size_t FIELD_GOAL_BYTES = 60;  // "a few dozen": five at most
constexpr double TYPIST_KEYS_PER_S = 10.0;
constexpr double SESSION_LIMIT = 45.0;
constexpr unsigned WATCHDOG_SECONDS = 170;
constexpr int BATCH_FILES = 10000;
constexpr int BATCH_SMALL = 1000;
constexpr int BATCH_RUNS = 3;
constexpr double BATCH_GOAL = 10000.0;  // files a second
constexpr int PEER_FILES = 1000;
constexpr int PEER_SMALL = 100;
constexpr double PEER_GOAL = 0.25;  // seconds: "well under a second"
constexpr int DIALOG_RUNS = 3;
constexpr int FORMAT_FILES = 20000;
constexpr double FORMAT_GOAL_BYTES = 100e6;  // peak resident size in every format
constexpr double FORMAT_LIMIT = 600;         // seconds a run may take
const char* const FORMATS[] = {"text", "csv", "json", "html", "xlsx"};
constexpr int IMPORT_ROWS = 10000;
constexpr double IMPORT_GOAL_CPU = 1.0;  // seconds of CPU for the whole run
constexpr int IMPORT_LOOP_FIRST = 50, IMPORT_LOOP = 500;
constexpr int ONEFILE_RUNS = 201;
constexpr double ONEFILE_GOAL = 2.0;  // times cat's CPU time
constexpr double TREND_GOAL = 3.0;    // times report's CPU time

// The memory reference: a comparable menu in an ncurses program written in C.
const char* const DIALOG_ARGV[] = {"dialog",     "--menu", "Choose", "15", "40",     "4",    "1",
                                   "Financials", "2",      "Growth", "3",  "Ratios", nullptr};

std::string scratch;
bool any_failed = false;
bool verbose = false;  // -v: the bytes behind the figures

void on_alarm(int) {
    children_kill_all();
    const char msg[] = "\nkvbench: time limit reached; children killed\n";
    ssize_t r = write(2, msg, sizeof msg - 1);
    (void)r;
    _exit(2);
}

void on_stop(int) {
    children_kill_all();
    _exit(130);
}

// Output bytes with control bytes made readable, for diagnostics.
std::string visible(const std::string& s, size_t max) {
    std::string t = s.size() > max ? s.substr(s.size() - max) : s;
    std::string r;
    for (unsigned char c : t) {
        if (c == 27) r += "\\e";
        else if (c < 32 || c == 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            r += b;
        } else r += (char)c;
    }
    return r;
}

void fail(const char* what, const Child* c) {
    any_failed = true;
    std::printf("   FAILED: %s\n", what);
    if (c && !c->out.empty()) std::printf("   last output: %s\n", visible(c->out, 240).c_str());
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

std::string strf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// One line of the results table.
struct Row {
    std::string figure, reference, goal, measured, verdict;
};
std::vector<Row> rows;

std::string slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void remove_session_files() {
    for (const char* f : SESSION_FILES) unlink(f);
}

std::string cpu_model() {
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("model name", 0) == 0) {
            size_t p = line.find(':');
            if (p != std::string::npos) return line.substr(p + 2);
        }
    return "unknown CPU";
}

// Runs `fn` in a child process and returns what it printed, so that a
// program stuck on the virtual console costs `limit` seconds, not the run.
bool in_fork(double limit, std::string (*fn)(), std::string* result) {
    int p[2];
    if (pipe(p) != 0) return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(p[0]);
        alarm(0);
        std::string r = fn();
        size_t off = 0;
        while (off < r.size()) {
            ssize_t n = write(p[1], r.data() + off, r.size() - off);
            if (n <= 0) break;
            off += (size_t)n;
        }
        _exit(0);
    }
    close(p[1]);
    Child c;  // only for its pid bookkeeping and reading
    c.pid = pid;
    c.fd = p[0];
    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    child_register(pid);
    double t0 = now();
    while (!c.hup && now() - t0 < limit) child_pump(c, 50);
    bool done = c.hup && child_wait_exit(c, 1.0) && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
    child_end(c);
    *result = c.out;
    return done;
}

// ------------------------------------------------------------ idle

struct Idle {
    bool ok = false;
    double wall = 0, cpu_stat = 0, cpu_sched = -1;
    size_t bytes = 0;
    size_t before = 0;
    std::string out;
    double pct() const { return (cpu_sched >= 0 ? cpu_sched : cpu_stat) / wall * 100.0; }
};

Idle measure_idle(Child& c) {
    Idle r;
    double s0, n0, s1, n1;
    size_t before = c.out.size();
    r.before = before;
    if (!proc_cpu(c.pid, &s0, &n0)) return r;
    double t0 = now();
    child_idle(c, IDLE_SECONDS);
    double t1 = now();
    if (c.hup || !proc_cpu(c.pid, &s1, &n1)) return r;
    r.ok = true;
    r.wall = t1 - t0;
    r.cpu_stat = s1 - s0;
    if (n0 >= 0 && n1 >= 0) r.cpu_sched = n1 - n0;
    r.bytes = c.out.size() - before;
    r.out = c.out.substr(before);
    return r;
}

// ------------------------------------------------------------ the walk

struct Walk {
    bool ok = false;
    size_t title_bytes = 0;
    std::vector<size_t> bytes;      // per step
    std::vector<std::string> sent;  // the output of each step
    size_t repaint_bytes = 0;
    Idle menu, field;
    int exit_code = -1;
};

// Sends one key and reads the answer until the output has been quiet.
// A bell starts one of the kit's short pauses, and the kit drops a key
// typed during a pause that is followed by another; so after a bell the
// quiet time is longer than any such pause, as a user would wait for it.
size_t press(Child& c, const Key& k, double quiet) {
    size_t from = c.out.size();
    if (!child_send(c, k.tty)) return 0;
    // A lone Esc is told from a sequence by the pause after it; the quiet
    // time below is longer than any terminal's Esc delay.
    child_settle(c, 1.0, k.lone ? std::max(quiet, 0.1) : quiet, 3.0);
    if (c.out.find('\a', from) != std::string::npos) child_settle(c, 0, 0.25, 3.0);
    return c.out.size() - from;
}

Walk run_walk(const std::vector<Step>& steps) {
    Walk w;
    Child c;
    if (!child_start(c, BINARY)) {
        fail("cannot start the program", nullptr);
        return w;
    }
    if (child_wait_for(c, MARKER, 0, 5.0) < 0) {
        fail("no title screen within 5 s", &c);
        child_end(c);
        return w;
    }
    child_settle(c, 0, 0.2, 2.0);
    w.title_bytes = c.out.size();
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        bool last = i + 1 == steps.size();
        size_t from = c.out.size();
        w.bytes.push_back(press(c, s.key, 0.1));
        w.sent.push_back(c.out.substr(from));
        if (s.expect && w.sent.back().find(s.expect) == std::string::npos) {
            std::string what = "step " + std::to_string(i + 1) + " of the walk: no \"" + s.expect + "\" in the answer";
            fail(what.c_str(), &c);
            child_end(c);
            return w;
        }
        if (c.hup && !last) {
            fail("the program ended in the middle of the walk", &c);
            child_end(c);
            return w;
        }
        if (s.then == THEN_IDLE_MENU) w.menu = measure_idle(c);
        if (s.then == THEN_IDLE_FIELD) w.field = measure_idle(c);
        if (s.then == THEN_REPAINT) {
            // Smaller than 80 x 25, then back: the way back repaints it all.
            child_resize(c, 24, 80);
            child_settle(c, 1.0, 0.1, 3.0);
            child_resize(c, 25, 80);
            w.repaint_bytes = child_settle(c, 1.0, 0.1, 3.0);
        }
    }
    if (child_wait_exit(c, 3.0) && WIFEXITED(c.status)) w.exit_code = WEXITSTATUS(c.status);
    child_end(c);
    w.ok = w.exit_code == 0;
    if (!w.ok) fail("the walk did not end with Alt-X and exit code 0", &c);
    return w;
}

// ------------------------------------------------------------ start-up

struct Startup {
    double ms = -1;        // fork to the marker
    double first_ms = -1;  // fork to the end of the first burst of output
    double pause_ms = 0;   // the longest silence before the marker
    long rss_kb = 0;
};

// Times one start to the marker; the child is then ended with its own keys.
Startup startup_once(const char* path, bool program) {
    Startup r;
    Child c;
    if (!child_start(c, path)) return r;
    double t = child_wait_for(c, MARKER, 0, 5.0);
    if (t >= 0) {
        r.ms = (t - c.started) * 1000.0;
        // The screen can come in bursts with a wait between them; what
        // came before the longest wait is the first screen the user sees.
        double prev = c.started;
        for (auto& [end, when] : c.reads) {
            if (when > t) break;
            double gap = (when - prev) * 1000.0;
            if (prev != c.started && gap > r.pause_ms) {
                r.pause_ms = gap;
                r.first_ms = (prev - c.started) * 1000.0;
            }
            prev = when;
        }
        if (r.first_ms < 0 || r.pause_ms < 20) {
            r.first_ms = r.ms;
            r.pause_ms = 0;
        }
        child_settle(c, 0, 0.05, 1.0);
        child_send(c, " ");
        if (program) {
            child_settle(c, 1.0, 0.05, 2.0);
            child_send(c, keys::f10.tty);
        }
        child_wait_exit(c, 3.0);
    }
    child_end(c);
    r.rss_kb = c.ru.ru_maxrss;
    return r;
}

// ------------------------------------------------------------ session on the pty

struct PtySession {
    bool ok = false;
    long hwm_kb = -1, maxrss_kb = -1;
    int exit_code = -1;
    double seconds = 0;
    double cpu = 0;  // user and system time of the whole run
    std::string files[2];
};

PtySession run_pty_session(const Script& s) {
    PtySession r;
    remove_session_files();
    Child c;
    if (!child_start(c, BINARY)) {
        fail("cannot start the program", nullptr);
        return r;
    }
    if (child_wait_for(c, MARKER, 0, 5.0) < 0) {
        fail("no title screen within 5 s", &c);
        child_end(c);
        return r;
    }
    child_settle(c, 0, 0.1, 2.0);
    double t0 = now();
    int silent = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i + 1 == s.size()) r.hwm_kb = proc_vmhwm_kb(c.pid);
        silent = press(c, s[i], 0.015) ? 0 : silent + 1;
        const char* wrong = nullptr;
        if (c.hup && i + 1 < s.size()) wrong = "the program ended in the middle of the session";
        if (silent >= 3) wrong = "the program stopped answering keys";
        if (now() - t0 > SESSION_LIMIT) wrong = "the session took too long";
        if (wrong) {
            fail(wrong, &c);
            child_end(c);
            return r;
        }
    }
    if (child_wait_exit(c, 3.0) && WIFEXITED(c.status)) r.exit_code = WEXITSTATUS(c.status);
    r.seconds = now() - t0;
    child_end(c);
    r.maxrss_kb = c.ru.ru_maxrss;
    r.cpu = (double)(c.ru.ru_utime.tv_sec + c.ru.ru_stime.tv_sec) +
            (double)(c.ru.ru_utime.tv_usec + c.ru.ru_stime.tv_usec) * 1e-6;
    for (int i = 0; i < 2; ++i) r.files[i] = slurp(SESSION_FILES[i]);
    r.ok = true;
    return r;
}

// ------------------------------------------------------------ the memory reference

// Peak resident size of dialog --menu: shown, moved down twice, chosen;
// the larger of VmHWM before the last key and maxrss at the end.
long dialog_peak_kb() {
    Child c;
    if (!child_start(c, DIALOG_ARGV[0], DIALOG_ARGV)) return -1;
    long kb = -1;
    if (child_wait_for(c, "Ratios", 0, 5.0) >= 0) {
        child_settle(c, 0, 0.1, 2.0);
        for (int i = 0; i < 2; ++i) {
            child_send(c, "\x1bOB");  // Down, as the terminal sends it in keypad mode
            child_settle(c, 1.0, 0.05, 2.0);
        }
        long hwm = proc_vmhwm_kb(c.pid);
        child_send(c, "\r");
        if (child_wait_exit(c, 3.0) && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) kb = hwm;
    }
    child_end(c);
    return kb > 0 ? std::max(kb, (long)c.ru.ru_maxrss) : -1;
}

// ------------------------------------------------------------ report

void report_idle(const char* where, const Idle& i) {
    if (!i.ok) {
        std::printf("   %-22s not measured\n", where);
        any_failed = true;
        return;
    }
    std::printf("   %-22s %7.4f %%   (%.3f ms CPU in %.1f s; utime+stime %.0f ms)   < %.1f %%   %s\n", where, i.pct(),
                (i.cpu_sched >= 0 ? i.cpu_sched : i.cpu_stat) * 1000.0, i.wall, i.cpu_stat * 1000.0, IDLE_GOAL_PCT,
                verdict(i.pct() < IDLE_GOAL_PCT));
    rows.push_back({strf("Idle CPU %s, %.0f s", where, IDLE_SECONDS), "wall time", strf("under %.1f %%", IDLE_GOAL_PCT),
                    strf("%.4f %% (%.3f ms)", i.pct(), (i.cpu_sched >= 0 ? i.cpu_sched : i.cpu_stat) * 1000.0),
                    verdict(i.pct() < IDLE_GOAL_PCT)});
    if (i.bytes) std::printf("   %-30s (%zu bytes of output while idle)\n", "", i.bytes);
    if (verbose && i.bytes) std::printf("      %s\n", visible(i.out, 2000).c_str());
}

// In the child: the walk on the virtual console; the cells each step changed.
std::string virtual_walk() {
    Script keys;
    for (const Step& st : output_walk()) keys.push_back(st.key);
    std::vector<Screen> waits;
    vrun(keys, &waits);
    std::string r;
    for (size_t i = 0; i + 1 < waits.size(); ++i) r += std::to_string(cells_changed(waits[i], waits[i + 1])) + " ";
    return r;
}

// In the child: one checked session, then timed sessions. The files of the
// last session stay for the parent to compare.
std::string virtual_throughput() {
    Script s = session();
    remove_session_files();
    int code = vrun(s, nullptr);
    std::vector<double> times;
    if (code == 0) {
        double t_all = now();
        while ((now() - t_all < THROUGHPUT_SECONDS || times.size() < 5) && times.size() < 100000) {
            remove_session_files();
            double t0 = now();
            vrun(s, nullptr);
            times.push_back(now() - t0);
        }
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d %zu %.9f", code, times.size(), median(times));
    return buf;
}

// ------------------------------------------------------------ batch report

// Data files, `count` of them, three years each of varied figures, in
// the directory `dir`; returns their four-character names.
std::vector<std::string> make_batch(const std::string& dir, int count) {
    std::vector<std::string> names;
    if (mkdir(dir.c_str(), 0755) != 0) return names;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "%c%03d", 'A' + i / 1000, i % 1000);
        std::string line = std::string(n) + " FILE \r\n3|" + "AMQ"[i % 3] + "|";
        for (int k = 0; k < 81; ++k) {
            seed = seed * 1103515245u + 12345u;
            line += std::to_string((seed >> 8) % 100000) + "|";
        }
        line += "8|10|\r\n";
        std::ofstream(dir + "/" + n + "61", std::ios::binary) << line;
        names.push_back(n);
    }
    return names;
}

struct Batch {
    bool ok = false;
    double seconds = 0;
    long maxrss_kb = 0;
};

// One run of the real binary over the first `count` names, its output
// thrown away; a run that takes over `limit` seconds is killed. command:
// report, or compare.
Batch run_batch(const std::string& dir, const std::vector<std::string>& names, int count, const char* format = "csv",
                double limit = 30, const char* command = "report") {
    Batch b;
    std::vector<std::string> args = {BINARY, "-C", dir, command, "--format", format, "-o", "/dev/null"};
    args.insert(args.end(), names.begin(), names.begin() + count);
    Spawned r = spawned(args, false, limit);
    b.seconds = r.seconds;
    b.maxrss_kb = r.ru.ru_maxrss;
    b.ok = r.ran && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
    return b;
}

// ------------------------------------------------------------ import

// A statement table as hledger writes it, of IMPORT_ROWS account rows in
// five of its conventional trees, three years of exported figures each.
bool make_table(const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    f << "\"Balance Sheet With Equity 2023-12-31..2025-12-31\",\"\",\"\",\"\"\r\n"
         "\"Account\",\"2023-12-31\",\"2024-12-31\",\"2025-12-31\"\r\n";
    const char* const trees[] = {"assets:current:bank:", "assets:current:receivable:", "assets:current:inventory:",
                                 "liabilities:current:payable:", "equity:capital:"};
    for (int i = 0; i < IMPORT_ROWS; ++i) f << "\"" << trees[i % 5] << i << "\",\"1,234.50\",\"(1,200)\",\"$99.5\"\r\n";
    f << "\"total\",\"1\",\"2\",\"3\"\r\n";
    return bool(f);
}

// CPU seconds of one run of the real binary, or -1 when it failed.
double import_cpu(const std::string& dir, const std::string& table) {
    std::vector<std::string> args = {BINARY, "-C", dir, "import", table, "-n", "big", "-m", KV_MAP, "--replace"};
    Spawned r = spawned(args, true, 30);
    // 1: written, the generated books do not balance.
    if (!r.ran || !WIFEXITED(r.status) || WEXITSTATUS(r.status) > 1) return -1;
    return cpu_of(r);
}

long self_rss_kb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Imports in a loop in this process, as one long run would: the resident
// size after the first few and after many. Output goes to /dev/null.
// The heap's bytes in use, in KiB: what a leak adds to, whatever the
// allocator keeps or gives back to the system.
long heap_kb() { return (long)(mallinfo2().uordblks / 1024); }

struct Use {
    long rss = -1, heap = -1;
};

bool import_loop(const std::string& dir, const std::string& table, Use& first, Use& last, double& each) {
    int home = open(".", O_RDONLY | O_DIRECTORY);
    int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
    if (home < 0 || out < 0 || err < 0 || null < 0 || chdir(dir.c_str()) != 0) return false;
    std::fflush(stdout);
    dup2(null, 1);
    dup2(null, 2);
    bool ok = true;
    double t0 = now();
    for (int i = 0; i < IMPORT_LOOP && ok; ++i) {
        // The command itself, as its module runs it.
        std::string a[] = {"import", table, "-n", "loop", "-m", KV_MAP, "--replace"};
        char* argv[8];
        for (int k = 0; k < 7; ++k) argv[k] = a[k].data();
        argv[7] = nullptr;
        ok = cmdimport(7, argv) <= 1;
        if (i + 1 == IMPORT_LOOP_FIRST) first = {self_rss_kb(), heap_kb()};
    }
    each = (now() - t0) / IMPORT_LOOP;
    last = {self_rss_kb(), heap_kb()};
    std::fflush(stdout);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    close(null);
    ok = fchdir(home) == 0 && ok;
    close(home);
    return ok;
}

// ------------------------------------------------------------ one-file report

// The CPU time (user and system, from wait4) of one run, its output thrown
// away; -1 when it did not end with exit code 0.
double cpu_once(const std::vector<std::string>& args) {
    Spawned r = spawned(args, false, 30);
    if (!r.ran || !WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) return -1;
    return cpu_of(r);
}

// A report of one data file of three periods, straight from korvanta-cli
// and handed over by korvanta, beside `cat` of the file. The runs take
// turns, so that a change in the machine's load falls on all alike.
void onefile() {
    std::string line = "ONEF FILE \r\n3|A|";
    for (int k = 0; k < 81; ++k) line += std::to_string(1000 + 37 * k) + "|";
    std::ofstream("ONEF61", std::ios::binary) << line << "8|10|\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<double> cpu;
    };
    std::string cli = std::filesystem::path(BINARY).replace_filename("korvanta-cli").string();
    std::vector<Case> cases = {
        {"cat ONEF61", {"cat", "ONEF61"}, {}},
        {"korvanta-cli report onef (text)", {cli, "report", "onef"}, {}},
        {"korvanta-cli report onef -f csv", {cli, "report", "onef", "-f", "csv"}, {}},
        {"korvanta report onef (text, handed over)", {BINARY, "report", "onef"}, {}},
        {"korvanta report onef -f csv (handed over)", {BINARY, "report", "onef", "-f", "csv"}, {}},
    };
    for (int i = 0; i < ONEFILE_RUNS; ++i)
        for (Case& c : cases)
            if (double t = cpu_once(c.args); t >= 0) c.cpu.push_back(t);
    for (const Case& c : cases)
        if ((int)c.cpu.size() != ONEFILE_RUNS)
            return fail(strf("%s did not end with exit code 0", c.what).c_str(), nullptr);
    double ref = median(cases[0].cpu);
    std::printf("   %-50s %8.3f ms\n", cases[0].what, ref * 1000);
    for (size_t i = 1; i < cases.size(); ++i) {
        double m = median(cases[i].cpu);
        bool met = m <= ONEFILE_GOAL * ref;
        std::printf("   %-50s %8.3f ms   %5.2fx   within %.0fx   %s\n", cases[i].what, m * 1000, m / ref, ONEFILE_GOAL,
                    verdict(met));
        rows.push_back({strf("One file: %s, CPU (median of %d)", cases[i].what, ONEFILE_RUNS),
                        strf("cat: %.3f ms", ref * 1000), strf("within %.0fx", ONEFILE_GOAL),
                        strf("%.3f ms (%.2fx)", m * 1000, m / ref), verdict(met)});
    }
}

// trend of a company of ten years, beside report of its data file; the
// runs take turns.
// A history of the seven years before a data file's three.
std::string sevenyears() {
    std::string hist = "present = 2024\nyear2 = 2023\nyear3 = 2022\n";
    for (int y = 2015; y < 2022; ++y) {
        hist += "\n[" + std::to_string(y) + "]\n";
        for (const char* key : {"cash", "accrec", "inventory", "proppleq", "accountpay", "longdebt", "commonst",
                                "retained", "grossale", "goodcost", "operate", "intexpen", "inctax"})
            hist += std::string(key) + " = " + std::to_string(1000 + 37 * (y - 2015) + (int)std::strlen(key)) + "\n";
    }
    return hist;
}

void trendfile() {
    std::string line = "TREN FILE \r\n3|A|";
    for (int k = 0; k < 81; ++k) line += std::to_string(1000 + 37 * k) + "|";
    std::ofstream("TREN61", std::ios::binary) << line << "8|10|\r\n";
    std::ofstream("TREN61.history", std::ios::binary) << sevenyears();
    std::string cli = std::filesystem::path(BINARY).replace_filename("korvanta-cli").string();
    std::vector<std::string> report = {cli, "report", "tren"}, trend = {cli, "trend", "tren"};
    std::vector<double> r, t;
    for (int i = 0; i < ONEFILE_RUNS; ++i) {
        if (double c = cpu_once(report); c >= 0) r.push_back(c);
        if (double c = cpu_once(trend); c >= 0) t.push_back(c);
    }
    if ((int)r.size() != ONEFILE_RUNS || (int)t.size() != ONEFILE_RUNS)
        return fail("a report or trend run did not end with exit code 0", nullptr);
    double mr = median(r), mt = median(t);
    bool met = mt <= TREND_GOAL * mr;
    std::printf("   %-50s %8.3f ms\n", "korvanta-cli report tren (text)", mr * 1000);
    std::printf("   %-50s %8.3f ms   %5.2fx   within %.0fx   %s\n", "korvanta-cli trend tren (ten years)", mt * 1000,
                mt / mr, TREND_GOAL, verdict(met));
    rows.push_back({strf("Trend: korvanta-cli trend of ten years (text), CPU (median of %d)", ONEFILE_RUNS),
                    strf("report of its data file: %.3f ms", mr * 1000), strf("within %.0fx", TREND_GOAL),
                    strf("%.3f ms (%.2fx)", mt * 1000, mt / mr), verdict(met)});
}

const char HOW[] = R"(How they are taken:

- Idle: CPU time of the program (`/proc/<pid>/schedstat`, beside utime+stime
  of `/proc/<pid>/stat`) over 10 s of wall time while it waits for a key.
- Start-up: time from the fork to the moment the title screen's last word
  arrives on the pty. The floor is `kvfloor` (bench/floor.cpp), an ncurses
  program that writes all 2000 cells of one screen, in colour, ending with
  the same text. Before the title screen the kit sounds the start-up line's
  beep (2 ticks) and waits 7 ticks, as the kit is meant to: about 0.5 s
  that no faster code can remove.
- Output: the bytes the terminal backend writes for one key, read until the
  pty has been quiet for 100 ms; the changed cells come from the same keys
  on the virtual console, comparing the screen memory before and after each
  key. About 22 bytes of every update are the attribute reset that ncurses
  sends at its end.
- Throughput: the session types the three statement screens for three years
  and saves them to a new file, shows the ratio report, runs a growth
  projection from the statements, shows it and saves it, recalls the
  statements from the file, passes every field and saves them back, then
  leaves with F10. The same session on the real binary writes the same two
  data files byte for byte.
- Batch: `korvanta -C DIR report --format csv` over 10,000 generated data
  files of three periods each, output to /dev/null, median of 3 runs; the
  peak resident size (`ru_maxrss`) of that run beside a run over 1,000.
  Each file's CSV holds its further analysis too: about 240 rows, 17 KB.
  The same run with `--format json` (median of 3) beside the csv run's
  median.
- Memory per format: `korvanta -C DIR report --format F -o /dev/null`
  over 20,000 generated data files (the batch's kind) in one run, for
  each of the five formats, beside a run over 1,000; the peak resident
  size (`ru_maxrss`) of each, and its wall time. The workbook's tables
  include the Analysis table (136 formulas a file and period); before it,
  7872 KiB in 15.5 s. With a note on each of its undefined cells, 20,000
  files whose figures are mostly undefined took 999,036 KiB (1,000:
  56,628 KiB); with the notes on the column heads, 8,060 KiB.
- Import: `korvanta import` of a statement table of 10,000 account rows
  in hledger's CSV form, three years, with figures such as 1,234.50,
  (1,200) and $99.5, through the shipped hledger map: the CPU time (user and
  system) of the real binary's whole run; then the same import 500 times in
  one process, the heap's bytes in use (`mallinfo2`) and the resident size
  after 50 and after 500.
- One file: the CPU time (user and system, from `wait4`) of a text and a
  CSV report of one data file of three periods, run as korvanta-cli and
  through korvanta's hand-over, beside `cat` of that file, median of 201
  runs taken in turns, output to /dev/null. The commands load the
  workbook library (with zlib, minizip and libcrypto) only for a
  workbook, from the module beside them, and korvanta links ncursesw
  statically. Before, measured the same way, the text report took 2.79x
  cat's CPU time from korvanta-cli and 3.48x through korvanta, mostly the
  loader mapping and relocating 9 shared libraries (and korvanta's 3);
  under callgrind, 6.94 million instructions (`cat`: 0.32 million).
  import's readers (libzip with libcrypto, libbz2 and zlib, expat, libcsv,
  toml++) come likewise from their own module, loaded only by import;
  while every command loaded them, the text report took 2.48x cat's CPU
  time from korvanta-cli and 3.04x through korvanta.
  korvanta-cli and the workbook module link the C++ run-time statically,
  a copy each, which is sound since they meet only at C functions that
  catch every exception (report/modapi.h); with the shared run-time the
  text report took 1.97x cat from korvanta-cli and 2.71x through korvanta
  (CSV 2.01x, 2.72x), linked so 1.41x and 2.11x. korvanta-cli then ends
  without the exit-time destructors (8 % of its instructions): the
  figures above. Through korvanta a report is two programs started one
  after the other: korvanta itself does about what an empty program does
  (0.16 million instructions under callgrind, 87 page faults; `cat` 98),
  and of korvanta-cli's 3.1 million, a third compile the table of further
  figures at every start and two fifths are the text writer.
- Every timed command of the batch, memory, import, one-file and compare
  figures is started by `posix_spawn` from kvspawn (bench/kvspawn.cpp), a
  process of about 1 MiB started before anything else. Forked from
  kvbench itself, which holds about 13 MiB after its 500 imports, each
  child paid about 0.3 ms to drop that copy, which biased the one-file
  ratios toward 1 (1.77x and 2.36x for the text report where 1.97x and
  2.71x were true), and a child's peak resident size counts what its
  parent held until the exec: compare's 8,304 KiB, flat, was kvbench's,
  where compare itself peaked at 4,244 KiB (4,012 KiB for 100 files).
- Compare: `korvanta -C DIR compare` of the first 1,000 of the batch's
  files (the 17 ratios and the further figures of the present year, with
  median, quartiles and ranks), text to /dev/null, median of 3 runs; its peak
  resident size beside a compare of 100.
- Trend: `korvanta-cli trend` of one company of ten years (a data file of
  three and a history of seven), text to /dev/null, beside `korvanta-cli
  report` of its data file; CPU time, median of 201 runs taken in turns.
  Then `korvanta -C DIR trend --format json` over 1,000 of the batch's
  files, each given that history, its peak resident size beside 100.
- Memory: the peak resident set of that whole session on the real binary
  (the larger of VmHWM read before the last key and `ru_maxrss` at the
  end), beside the same figure for `dialog --menu` (an ncurses menu program
  written in C) started the same way on the same pty, moved through and
  chosen from (median of 3 runs), and beside the floor program's maxrss. Loading the shared C++
  run-time library alone costs about 0.9 MiB, most of it the loader
  relocating the library's own symbols; the program uses a handful of its
  functions and links those statically (CMakeLists.txt,
  `KV_STATIC_CXX_RUNTIME`).

`kvbench -v` also shows the terminal output behind each figure.
)";

// Writes the table, through a temporary file renamed into place.
bool write_results(const std::string& path, const std::string& machine) {
    char date[32];
    time_t t = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d", localtime(&t));
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        std::perror(tmp.c_str());
        return false;
    }
    std::fprintf(f, "# Speed and memory figures\n\n");
    std::fprintf(f,
                 "Written by `make bench` (%s build) on %s.\n\n"
                 "Machine: %s.\nThe real binary runs on a pseudo-terminal of 80 x 25 with\n"
                 "TERM=xterm-256color and a UTF-8 locale. On a shared machine the timings vary by a few\n"
                 "percent from run to run.\n\n",
                 KV_BUILD_TYPE, date, machine.c_str());
    std::fprintf(f, "| Figure | Reference | Goal | Measured | |\n|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::fprintf(f, "| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.reference.c_str(), r.goal.c_str(),
                     r.measured.c_str(), r.verdict.c_str());
    std::fprintf(f, "\n%s", HOW);
    bool ok = std::fclose(f) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::perror(path.c_str());
        std::remove(tmp.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* results = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            results = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: kvbench [-v] [-o FILE]\n  -v       also show the terminal output behind the figures\n"
                         "  -o FILE  also write the figures to FILE (Markdown)\n");
            return 2;
        }
    }
    std::string results_path;
    if (results) {
        // Made absolute now: the runs take place in a scratch directory.
        std::error_code ec;
        results_path = std::filesystem::absolute(results, ec).string();
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGALRM, on_alarm);
    signal(SIGINT, on_stop);
    signal(SIGTERM, on_stop);
    alarm(WATCHDOG_SECONDS);

    if (access(BINARY, X_OK) != 0 || access(FLOOR, X_OK) != 0) {
        std::fprintf(stderr, "kvbench: %s or %s is missing; build first\n", BINARY, FLOOR);
        return 1;
    }
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvbench.XXXXXX";
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    if (!mkdtemp(dir.data()) || chdir(dir.data()) != 0) {
        std::perror("kvbench: scratch directory");
        return 1;
    }
    scratch = dir.data();
    // Before this process grows: the timed commands are started from it, in
    // the scratch directory.
    if (!spawner_start(KV_SPAWN)) {
        std::fprintf(stderr, "kvbench: %s cannot be started; build first\n", KV_SPAWN);
        return 1;
    }

    utsname u{};
    uname(&u);
    std::printf("KORVANTA 2.0 speed figures\n");
    int major = 0, minor = 0;  // the kernel's version, not its build name
    std::sscanf(u.release, "%d.%d", &major, &minor);
    std::string machine =
        strf("%s, %ld cores online, Linux %d.%d", cpu_model().c_str(), sysconf(_SC_NPROCESSORS_ONLN), major, minor);
    std::printf("machine: %s; terminal: pty 80 x 25, TERM=xterm-256color\n\n", machine.c_str());

    // The walk on the pty gives figures 1 and 3; on the virtual console, 3's cells.
    std::vector<Step> steps = output_walk();
    std::printf("1. Idle: CPU time against wall time, %.0f s each\n", IDLE_SECONDS);
    Walk w = run_walk(steps);
    report_idle("at the menu bar", w.menu);
    report_idle("in an amount field", w.field);

    std::printf("\n2. Start-up: fork to the full title screen on the pty, median of %d\n", STARTUP_RUNS);
    std::vector<double> t_prog, t_first, t_pause, t_floor, rss_floor;
    for (int i = 0, misses = 0; i < STARTUP_RUNS && misses < 2; ++i) {
        Startup f = startup_once(FLOOR, false);
        if (f.ms >= 0) {
            t_floor.push_back(f.ms);
            rss_floor.push_back((double)f.rss_kb);
        }
        Startup p = startup_once(BINARY, true);
        if (p.ms >= 0) {
            t_prog.push_back(p.ms);
            t_first.push_back(p.first_ms);
            t_pause.push_back(p.pause_ms);
        }
        if (f.ms < 0 || p.ms < 0) ++misses;  // each miss costs its time limit
    }
    if (t_prog.empty() || t_floor.empty()) {
        fail("start-up not measured (no title screen within 5 s)", nullptr);
    } else {
        double mp = median(t_prog), mf = median(t_floor), pause = median(t_pause);
        std::printf("   %-50s %8.1f ms\n", "floor: minimal ncurses, one full screen", mf);
        std::printf("   %-50s %8.1f ms   %5.2fx   within %.0fx   %s\n", "korvanta: title screen", mp, mp / mf,
                    STARTUP_GOAL, verdict(mp / mf <= STARTUP_GOAL));
        if (pause > 0) {
            std::printf("   %-50s %8.1f ms   %5.2fx\n", "korvanta: first screen (the kit's start-up line)",
                        median(t_first), median(t_first) / mf);
            std::printf("   %-50s %8.1f ms\n", "  then its beep and pause, no output for", pause);
            std::printf("   %-50s %8.1f ms   %5.2fx   within %.0fx   %s\n", "korvanta: title screen less that wait",
                        mp - pause, (mp - pause) / mf, STARTUP_GOAL, verdict((mp - pause) / mf <= STARTUP_GOAL));
        }
        bool met = mp / mf <= STARTUP_GOAL;
        rows.push_back({strf("Start-up to the title screen (median of %d)", STARTUP_RUNS), strf("floor: %.1f ms", mf),
                        strf("within %.0fx", STARTUP_GOAL), strf("%.1f ms (%.2fx)", mp, mp / mf),
                        met || pause <= 0 ? verdict(met) : "NOT met: the kit's pause, see below"});
        if (pause > 0)
            rows.push_back({"the same, less the start-up line's beep and pause", strf("floor: %.1f ms", mf),
                            strf("within %.0fx", STARTUP_GOAL), strf("%.1f ms (%.2fx)", mp - pause, (mp - pause) / mf),
                            verdict((mp - pause) / mf <= STARTUP_GOAL)});
        std::printf("   runs: korvanta %zu/%d (%.1f-%.1f ms), floor %zu/%d (%.1f-%.1f ms)\n", t_prog.size(),
                    STARTUP_RUNS, *std::min_element(t_prog.begin(), t_prog.end()),
                    *std::max_element(t_prog.begin(), t_prog.end()), t_floor.size(), STARTUP_RUNS,
                    *std::min_element(t_floor.begin(), t_floor.end()),
                    *std::max_element(t_floor.begin(), t_floor.end()));
    }

    std::printf("\n3. Output per keystroke: bytes sent to the pty, beside the cells that changed\n");
    std::string cells_text;
    bool cells_ok = in_fork(20.0, virtual_walk, &cells_text);
    std::vector<int> cells;
    {
        std::istringstream in(cells_text);
        for (int n; in >> n;) cells.push_back(n);
    }
    if (!cells_ok || cells.size() != steps.size()) {
        std::printf("   (changed cells not counted: the virtual run %s)\n",
                    cells_ok ? "read fewer keys than the walk has" : "did not end within 20 s");
        cells.assign(steps.size(), -1);
    }
    if (w.ok && w.bytes.size() == steps.size()) {
        std::printf("   %-46s %8s %8s\n", "keystroke", "bytes", "cells");
        size_t field_max = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (!steps[i].what) continue;
            std::printf("   %-46s %8zu %8d\n", steps[i].what, w.bytes[i], cells[i]);
            rows.push_back(
                {strf("Output: %s", steps[i].what), strf("%d %s changed", cells[i], cells[i] == 1 ? "cell" : "cells"),
                 steps[i].in_field ? strf("a few dozen bytes (at most %zu)", FIELD_GOAL_BYTES) : "",
                 strf("%zu B", w.bytes[i]), steps[i].in_field ? verdict(w.bytes[i] <= FIELD_GOAL_BYTES) : ""});
            if (verbose) std::printf("      %s\n", visible(w.sent[i], 4000).c_str());
            if (steps[i].in_field) field_max = std::max(field_max, w.bytes[i]);
        }
        std::printf("   %-46s %8zu %8d\n", "full repaint (resize back to 80 x 25)", w.repaint_bytes,
                    CON_ROWS * CON_COLS);
        rows.push_back({"Output: a full repaint (resize back to 80 x 25)", strf("%d cells", CON_ROWS * CON_COLS), "",
                        strf("%zu B", w.repaint_bytes), ""});
        std::printf("   %-46s %8zu %8s\n", "first screens to the title, terminal set-up in", w.title_bytes, "");
        std::printf("   keystroke in an amount field: at most %zu bytes   goal <= %zu   %s\n", field_max,
                    FIELD_GOAL_BYTES, verdict(field_max <= FIELD_GOAL_BYTES));
    } else {
        std::printf("   not measured\n");
    }

    std::printf("\n4. Throughput: a whole scripted session on the virtual console\n");
    Script s = session();
    size_t bytes = 0;
    for (const Key& k : s) bytes += k.pc.size();
    std::string tp_text;
    bool tp_ok = in_fork(30.0, virtual_throughput, &tp_text);
    int code = -1;
    size_t runs = 0;
    double m = -1;
    std::istringstream(tp_text) >> code >> runs >> m;
    std::string vfiles[2] = {slurp(SESSION_FILES[0]), slurp(SESSION_FILES[1])};
    if (!tp_ok || code != 0 || runs == 0 || vfiles[0].empty() || vfiles[1].empty()) {
        if (!tp_ok) std::printf("   the session did not end within 30 s\n");
        else
            std::printf("   the session did not run through: exit code %d, %s, %s\n", code,
                        vfiles[0].empty() ? "BNCH61 missing" : "BNCH61 written",
                        vfiles[1].empty() ? "BNCH62 missing" : "BNCH62 written");
        fail("throughput not measured", nullptr);
    } else {
        std::printf("   %zu keystrokes (%zu key bytes) a session, %zu sessions: median %.3f ms a session\n", s.size(),
                    bytes, runs, m * 1000.0);
        std::printf("   %.0f keys/s   reference: a fast typist, %.0f keys/s (%.0fx)\n", (double)s.size() / m,
                    TYPIST_KEYS_PER_S, (double)s.size() / m / TYPIST_KEYS_PER_S);
        rows.push_back({strf("Throughput, whole scripted session (%zu keys) on the virtual console", s.size()),
                        strf("a fast typist: %.0f keys/s", TYPIST_KEYS_PER_S), "",
                        strf("%.0f keys/s (%.1f ms a session)", (double)s.size() / m, m * 1000.0), ""});
    }

    std::printf("\n5. Memory: peak resident size of the real binary in that session (pty), beside dialog --menu\n");
    PtySession ps = run_pty_session(s);
    std::vector<double> dialog_kb;
    for (int i = 0; i < DIALOG_RUNS; ++i)
        if (long kb = dialog_peak_kb(); kb > 0) dialog_kb.push_back((double)kb);
    if (dialog_kb.empty()) fail("dialog --menu not measured (is dialog installed?)", nullptr);
    if (ps.ok) {
        double floor_kb = median(rss_floor);
        double ref_kb = dialog_kb.empty() ? -1 : median(dialog_kb);
        long peak_kb = std::max(ps.hwm_kb, ps.maxrss_kb);
        bool met = ref_kb > 0 && (double)peak_kb <= ref_kb;
        std::printf("   %-50s %8ld KiB\n", "korvanta: VmHWM just before the closing F10", ps.hwm_kb);
        std::printf("   %-50s %8ld KiB   %5.2fx the floor\n", "korvanta: maxrss of the whole run", ps.maxrss_kb,
                    (double)ps.maxrss_kb / floor_kb);
        std::printf("   %-50s %8.0f KiB\n", "dialog --menu: peak (median of 3)", ref_kb);
        std::printf("   %-50s %8ld KiB   at most dialog's   %s\n", "korvanta: peak, the larger of the two", peak_kb,
                    verdict(met));
        std::printf("   %-50s %8.0f KiB\n", "floor: maxrss (minimal ncurses)", floor_kb);
        rows.push_back(
            {"Peak resident memory, the whole session on the pty",
             strf("dialog --menu: %.0f KiB; minimal ncurses: %.0f KiB", ref_kb, floor_kb), "at most dialog's",
             strf("%ld KiB (VmHWM before the last key %ld KiB, maxrss %ld KiB)", peak_kb, ps.hwm_kb, ps.maxrss_kb),
             verdict(met)});
        bool same = ps.files[0] == vfiles[0] && ps.files[1] == vfiles[1] && !vfiles[0].empty();
        std::printf(
            "   session: %zu keystrokes in %.1f s (paced), %.0f ms CPU (%.0f us a key), exit code %d,\n"
            "   data files %s\n",
            s.size(), ps.seconds, ps.cpu * 1000.0, ps.cpu * 1e6 / (double)s.size(), ps.exit_code,
            same ? "identical to the virtual run's" : "DIFFER from the virtual run's");
        if (!same && verbose)
            for (int i = 0; i < 2; ++i)
                if (ps.files[i] != vfiles[i])
                    std::printf("      %s\n      pty:     %s\n      virtual: %s\n", SESSION_FILES[i],
                                visible(ps.files[i], 2000).c_str(), visible(vfiles[i], 2000).c_str());
        if (!same || ps.exit_code != 0) fail("the session on the pty did not go as on the virtual console", nullptr);
    }

    std::printf("\n6. Batch: report --format csv over %d data files in one run (output to /dev/null)\n", BATCH_FILES);
    std::vector<std::string> names = make_batch("batch", BATCH_FILES);
    if ((int)names.size() != BATCH_FILES) {
        fail("the batch's data files could not be made", nullptr);
    } else {
        std::vector<double> secs, jsecs;
        long rss_big = 0, rss_small = 0;
        bool ok = true;
        for (int i = 0; i < BATCH_RUNS && ok; ++i) {
            Batch big = run_batch("batch", names, BATCH_FILES);
            Batch small = run_batch("batch", names, BATCH_SMALL);
            Batch json = run_batch("batch", names, BATCH_FILES, "json");
            ok = big.ok && small.ok && json.ok;
            secs.push_back(big.seconds);
            jsecs.push_back(json.seconds);
            rss_big = std::max(rss_big, big.maxrss_kb);
            rss_small = std::max(rss_small, small.maxrss_kb);
        }
        if (!ok) {
            fail("a batch run did not end with exit code 0", nullptr);
        } else {
            double secs_m = median(secs), rate = BATCH_FILES / secs_m;
            std::printf("   %-50s %8.3f s   %.0f files/s   goal >= %.0f   %s\n", "10,000 files (median of 3)", secs_m,
                        rate, BATCH_GOAL, verdict(rate >= BATCH_GOAL));
            std::printf("   %-50s %8ld KiB\n", "peak resident size, 1,000 files", rss_small);
            // The longer command line itself (the names and argv) is the
            // allowance; a report kept per file would be megabytes.
            bool flat = rss_big <= rss_small + 512;
            std::printf("   %-50s %8ld KiB   %s\n", "peak resident size, 10,000 files", rss_big,
                        flat ? "no growth beyond the longer command line" : "GROWS with the files");
            rows.push_back({"Batch: report --format csv over 10,000 data files (median of 3)", "",
                            strf("at least %.0f files/s", BATCH_GOAL), strf("%.3f s (%.0f files/s)", secs_m, rate),
                            verdict(rate >= BATCH_GOAL)});
            rows.push_back({"Batch: peak resident size, 10,000 files", strf("1,000 files: %ld KiB", rss_small),
                            "no growth with the files", strf("%ld KiB", rss_big), verdict(flat)});
            double j = median(jsecs), times = j / secs_m;
            std::printf("   %-50s %8.3f s   %.2fx csv's time   goal <= 2x   %s\n", "--format json, 10,000 files", j,
                        times, verdict(times <= 2));
            rows.push_back({"Batch: report --format json over 10,000 data files (median of 3)",
                            strf("csv: %.3f s", secs_m), "within 2x csv", strf("%.3f s (%.2fx)", j, times),
                            verdict(times <= 2)});
        }
    }

    std::printf("\n7. Memory per format: report over %d data files in one run (output to /dev/null)\n", FORMAT_FILES);
    // Each run has its own time limit; the watchdog starts again beyond them all.
    alarm((unsigned)(2 * FORMAT_LIMIT * std::size(FORMATS)) + 60);
    std::vector<std::string> many = make_batch("many", FORMAT_FILES);
    if ((int)many.size() != FORMAT_FILES) {
        fail("the data files of the formats could not be made", nullptr);
    } else {
        for (const char* format : FORMATS) {
            Batch big = run_batch("many", many, FORMAT_FILES, format, FORMAT_LIMIT);
            Batch small = run_batch("many", many, BATCH_SMALL, format, FORMAT_LIMIT);
            if (!big.ok || !small.ok) {
                fail(strf("report --format %s did not end with exit code 0", format).c_str(), nullptr);
                continue;
            }
            bool met = (double)big.maxrss_kb * 1024.0 < FORMAT_GOAL_BYTES;
            // Twenty times the files in one run: more than twice the memory is growth.
            const char* why = met                                   ? "met"
                              : big.maxrss_kb > 2 * small.maxrss_kb ? "NOT met: grows with the files"
                                                                    : "NOT met";
            std::printf("   %-6s %8ld KiB over 1,000 files, %8ld KiB over 20,000 (%.1f s)   goal < 100 MB   %s\n",
                        format, small.maxrss_kb, big.maxrss_kb, big.seconds, verdict(met));
            rows.push_back({strf("Peak resident size, report --format %s over 20,000 files", format),
                            strf("1,000 files: %ld KiB", small.maxrss_kb), "under 100 MB",
                            strf("%ld KiB (%.1f s)", big.maxrss_kb, big.seconds), why});
        }
    }

    std::printf("\n8. Import: a statement table of %d account rows\n", IMPORT_ROWS);
    if (!make_table("batch/table.csv")) {
        fail("the statement table could not be made", nullptr);
    } else {
        std::vector<double> cpu;
        for (int i = 0; i < 3; ++i) cpu.push_back(import_cpu("batch", "table.csv"));
        double c = median(cpu);
        Use first, last;
        double each = 0;
        bool looped = import_loop("batch", "table.csv", first, last, each);
        if (*std::min_element(cpu.begin(), cpu.end()) < 0 || !looped || first.rss < 0 || last.rss < 0) {
            fail("an import run did not end with exit code 0 or 1", nullptr);
        } else {
            // The resident size moves by a few hundred KiB from run to run
            // as the allocator trims; the heap in use is what a leak grows.
            bool flat = last.heap <= first.heap + 16;
            std::printf("   %-50s %8.3f s   goal < %.1f s   %s\n", "CPU of the whole run (median of 3)", c,
                        IMPORT_GOAL_CPU, verdict(c < IMPORT_GOAL_CPU));
            std::printf("   %-50s %ld KiB in use (resident %ld) after %d, %ld KiB (%ld) after %d (%.1f ms each)   %s\n",
                        "imports in one process", first.heap, first.rss, IMPORT_LOOP_FIRST, last.heap, last.rss,
                        IMPORT_LOOP, each * 1000.0, flat ? "flat" : "GROWS");
            rows.push_back({"Import: a statement table of 10,000 account rows, CPU of the run (median of 3)", "",
                            strf("under %.0f s", IMPORT_GOAL_CPU), strf("%.3f s", c), verdict(c < IMPORT_GOAL_CPU)});
            rows.push_back({"Import: heap in use, 500 imports in one process",
                            strf("after %d: %ld KiB (resident %ld KiB)", IMPORT_LOOP_FIRST, first.heap, first.rss),
                            "no growth with the imports",
                            strf("%ld KiB (resident %ld KiB; %.1f ms an import)", last.heap, last.rss, each * 1000.0),
                            verdict(flat)});
        }
    }

    std::printf("\n9. One file: CPU time of a report of one data file, beside cat of it, median of %d\n", ONEFILE_RUNS);
    onefile();

    std::printf("\n10. Compare: compare over %d data files in one run (output to /dev/null)\n", PEER_FILES);
    if ((int)names.size() != BATCH_FILES) {
        fail("the batch's data files could not be made", nullptr);
    } else {
        std::vector<double> secs;
        long rss_big = 0, rss_small = 0;
        bool ok = true;
        for (int i = 0; i < BATCH_RUNS && ok; ++i) {
            Batch big = run_batch("batch", names, PEER_FILES, "text", 30, "compare");
            Batch small = run_batch("batch", names, PEER_SMALL, "text", 30, "compare");
            ok = big.ok && small.ok;
            secs.push_back(big.seconds);
            rss_big = std::max(rss_big, big.maxrss_kb);
            rss_small = std::max(rss_small, small.maxrss_kb);
        }
        if (!ok) {
            fail("a compare run did not end with exit code 0", nullptr);
        } else {
            double mid = median(secs);
            std::printf("   %-50s %8.3f s   goal <= %.2f s   %s\n", "1,000 files (median of 3)", mid, PEER_GOAL,
                        verdict(mid <= PEER_GOAL));
            // Each file adds its few dozen figures and its name, a few
            // hundred bytes; a report kept per file would be megabytes.
            bool level = rss_big <= rss_small + 1024;
            std::printf("   %-50s %8ld KiB (100 files: %ld KiB)   %s\n", "peak resident size, 1,000 files", rss_big,
                        rss_small, level ? "flat" : "GROWS with the files");
            rows.push_back({"Compare: compare over 1,000 data files (median of 3)", "",
                            strf("at most %.2f s", PEER_GOAL), strf("%.3f s", mid), verdict(mid <= PEER_GOAL)});
            rows.push_back({"Compare: peak resident size, 1,000 files", strf("100 files: %ld KiB", rss_small),
                            "flat (within 1 MiB)", strf("%ld KiB", rss_big), verdict(level)});
        }
    }

    std::printf("\n11. Trend: CPU time of a trend of ten years, beside a report of its data file, median of %d\n",
                ONEFILE_RUNS);
    trendfile();

    std::printf("\n12. Trend: trend of %d companies of ten years in one run (json to /dev/null)\n", PEER_FILES);
    if ((int)names.size() != BATCH_FILES) {
        fail("the batch's data files could not be made", nullptr);
    } else {
        std::string hist = sevenyears();
        for (int i = 0; i < PEER_FILES; ++i) std::ofstream("batch/" + names[(size_t)i] + ".history") << hist;
        Batch big = run_batch("batch", names, PEER_FILES, "json", 60, "trend");
        Batch small = run_batch("batch", names, PEER_SMALL, "json", 60, "trend");
        if (!big.ok || !small.ok) {
            fail("a trend run did not end with exit code 0", nullptr);
        } else {
            bool level = big.maxrss_kb <= small.maxrss_kb + 1024;
            std::printf("   %-50s %8.3f s, %8ld KiB (100 companies: %ld KiB)   %s\n", "1,000 companies", big.seconds,
                        big.maxrss_kb, small.maxrss_kb, level ? "flat" : "GROWS with the companies");
            rows.push_back({"Trend: peak resident size, 1,000 companies of ten years",
                            strf("100 companies: %ld KiB", small.maxrss_kb), "flat (within 1 MiB)",
                            strf("%ld KiB (%.2f s)", big.maxrss_kb, big.seconds), verdict(level)});
        }
    }

    remove_session_files();
    children_kill_all();
    std::error_code ec;
    if (chdir("/") == 0) std::filesystem::remove_all(scratch, ec);
    if (!results_path.empty()) {
        if (any_failed) std::printf("\n%s left as it was: not every figure was measured\n", results_path.c_str());
        else if (write_results(results_path, machine)) std::printf("\nfigures written to %s\n", results_path.c_str());
        else any_failed = true;
    }
    any_failed = !bookbench(BINARY, KV_SOURCE_DIR, any_failed ? "" : results_path) || any_failed;
    std::printf("\n%s\n", any_failed ? "kvbench: some figures could not be measured" : "kvbench: done");
    return any_failed ? 1 : 0;
}
