#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Children still to be killed; read by the watchdog's signal handler.
constexpr int MAX_KIDS = 16;
volatile pid_t kids[MAX_KIDS];

void kid_add(pid_t pid) {
    for (auto& k : kids)
        if (k == 0) {
            k = pid;
            return;
        }
}

void kid_remove(pid_t pid) {
    for (auto& k : kids)
        if (k == pid) k = 0;
}

int to_ms(double seconds) {
    if (seconds <= 0) return 0;
    return (int)std::min(seconds * 1000.0 + 0.999, 60000.0);
}

}  // namespace

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

bool child_start(Child& c, const char* path, const char* const* argv) {
    c = Child{};
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    c.started = now();
    int fd = -1;
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return false;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("NO_COLOR");
        unsetenv("ESCDELAY");
        const char* const alone[] = {path, nullptr};
        execvp(path, const_cast<char* const*>(argv ? argv : alone));
        _exit(127);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    c.pid = pid;
    c.fd = fd;
    kid_add(pid);
    return true;
}

size_t child_pump(Child& c, int ms) {
    if (c.fd < 0) return 0;
    if (c.hup) {
        // Nothing more can come; sleep instead of spinning on the hang-up.
        if (ms > 0) poll(nullptr, 0, std::min(ms, 5));
        return 0;
    }
    pollfd p{c.fd, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r <= 0) return 0;
    size_t got = 0;
    char buf[8192];
    for (;;) {
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n > 0) {
            c.out.append(buf, (size_t)n);
            c.reads.emplace_back(c.out.size(), now());
            got += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.hup = true;  // EIO or end of file: the slave side has closed
        break;
    }
    return got;
}

size_t child_settle(Child& c, double first, double quiet, double limit) {
    double t0 = now(), last = -1;
    size_t total = 0;
    first = std::max(first, quiet);  // the quiet time counts from the start too
    for (;;) {
        double t = now();
        double left = limit - (t - t0);
        double wait = last < 0 ? first - (t - t0) : quiet - (t - last);
        wait = std::min(wait, left);
        if (wait <= 0 || c.hup) break;
        size_t n = child_pump(c, to_ms(wait));
        if (n > 0) {
            total += n;
            last = now();
        }
    }
    return total;
}

double child_wait_for(Child& c, const std::string& marker, size_t from, double limit) {
    double t0 = now();
    for (;;) {
        if (c.out.size() > from && c.out.find(marker, from) != std::string::npos) return now();
        double left = limit - (now() - t0);
        if (left <= 0 || c.hup) return -1;
        child_pump(c, to_ms(std::min(left, 0.05)));
    }
}

void child_idle(Child& c, double seconds) {
    double t0 = now();
    for (;;) {
        double left = seconds - (now() - t0);
        if (left <= 0) break;
        child_pump(c, to_ms(left));
    }
}

bool child_send(Child& c, const std::string& bytes) {
    size_t off = 0;
    double t0 = now();
    while (off < bytes.size()) {
        ssize_t n = write(c.fd, bytes.data() + off, bytes.size() - off);
        if (n > 0) {
            off += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && now() - t0 < 2.0) {
            child_pump(c, 10);  // the child may be blocked on its output
            continue;
        }
        return false;
    }
    return true;
}

bool child_resize(Child& c, int rows, int cols) {
    winsize ws{};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)cols;
    return ioctl(c.fd, TIOCSWINSZ, &ws) == 0;
}

bool child_wait_exit(Child& c, double limit) {
    if (c.reaped) return true;
    double t0 = now();
    for (;;) {
        pid_t r = wait4(c.pid, &c.status, WNOHANG, &c.ru);
        if (r == c.pid) {
            c.reaped = true;
            kid_remove(c.pid);
            child_pump(c, 0);
            return true;
        }
        double left = limit - (now() - t0);
        if (left <= 0) return false;
        child_pump(c, to_ms(std::min(left, 0.02)));
    }
}

void child_end(Child& c) {
    if (c.pid > 0 && !c.reaped) {
        kill(c.pid, SIGKILL);
        if (wait4(c.pid, &c.status, 0, &c.ru) == c.pid) c.reaped = true;
        kid_remove(c.pid);
    }
    if (c.fd >= 0) {
        close(c.fd);
        c.fd = -1;
    }
}

void child_register(pid_t pid) { kid_add(pid); }

void children_kill_all() {
    for (auto& k : kids) {
        pid_t pid = k;
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);  // async-signal-safe
            k = 0;
        }
    }
}

bool proc_cpu(pid_t pid, double* stat_s, double* sched_s) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The command name may hold blanks and parentheses: fields count from
    // the last ')'. utime and stime are fields 14 and 15.
    char* p = std::strrchr(buf, ')');
    if (!p) return false;
    unsigned long long ut = 0, st = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) != 2) return false;
    *stat_s = (double)(ut + st) / (double)sysconf(_SC_CLK_TCK);

    *sched_s = -1;
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    if (FILE* g = std::fopen(path, "r")) {
        unsigned long long ns = 0;
        if (std::fscanf(g, "%llu", &ns) == 1) *sched_s = (double)ns * 1e-9;
        std::fclose(g);
    }
    return true;
}

long proc_vmhwm_kb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}
