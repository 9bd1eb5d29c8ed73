// kvspawn: starts kvbench's timed commands from a process of about a
// megabyte, one at a time, as requested on standard input; each reply goes
// to standard output (bench/spawnwire.h). It uses nothing of the C++
// run-time, so that it stays small.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "spawnwire.h"

extern char** environ;

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

char args[SPAWN_BYTES + 1];
char* argv[SPAWN_BYTES / 2 + 1];

SpawnReply run(const SpawnRequest& q) {
    SpawnReply r{};
    int n = 0;
    for (int at = 0; at < q.bytes; ++n) {
        argv[n] = args + at;
        while (at < q.bytes && args[at]) ++at;
        ++at;
    }
    argv[n] = nullptr;
    if (n == 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (q.quiet) posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid;
    double t0 = now();
    int e = posix_spawnp(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return r;
    // A pidfd tells of the end without polling, so the wait costs nothing.
    int pfd = (int)syscall(SYS_pidfd_open, pid, 0);
    for (;;) {
        pid_t w = wait4(pid, &r.status, WNOHANG, &r.ru);
        if (w == pid || w < 0) break;
        double left = q.limit - (now() - t0);
        if (left <= 0) {
            kill(pid, SIGKILL);
            wait4(pid, &r.status, 0, &r.ru);
            break;
        }
        if (pfd >= 0) {
            pollfd p = {pfd, POLLIN, 0};
            poll(&p, 1, (int)(left * 1000) + 1);
        } else {
            usleep(1000);
        }
    }
    r.seconds = now() - t0;
    if (pfd >= 0) close(pfd);
    r.ran = 1;
    return r;
}

}  // namespace

int main() {
    for (SpawnRequest q; full(0, &q, sizeof q, true);) {
        if (q.bytes < 0 || q.bytes > SPAWN_BYTES || !full(0, args, (size_t)q.bytes, true)) return 1;
        args[q.bytes] = 0;
        SpawnReply r = run(q);
        if (!full(1, &r, sizeof r, false)) return 1;
    }
    return 0;
}
