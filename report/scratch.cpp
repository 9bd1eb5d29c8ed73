// Temporary files of the commands, removed when a signal ends the run.
#include "report/scratch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int SLOTS = 2;
constexpr int PATHLEN = 4096;
char kept[SLOTS][PATHLEN];
int keptdir[SLOTS];
volatile sig_atomic_t used[SLOTS];

const int ENDING[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

void ending(int sig) {
    for (int k = 0; k < SLOTS; ++k)
        if (used[k]) unlinkat(keptdir[k], kept[k], 0);
    signal(sig, SIG_DFL);
    raise(sig);
}

sigset_t endingset() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ENDING) sigaddset(&set, sig);
    return set;
}

}  // namespace

void scratch_keepat(int dir, const char* name) {
    size_t n = std::strlen(name);
    if (n >= PATHLEN) return;
    for (int k = 0; k < SLOTS; ++k) {
        if (used[k]) continue;
        std::memcpy(kept[k], name, n + 1);
        keptdir[k] = dir;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        used[k] = 1;
        return;
    }
}

void scratch_keep(const char* path) { scratch_keepat(AT_FDCWD, path); }

void scratch_drop(const char* path) {
    for (int k = 0; k < SLOTS; ++k)
        if (used[k] && std::strcmp(kept[k], path) == 0) used[k] = 0;
}

void scratch_guard() {
    struct sigaction sa = {};
    sa.sa_handler = ending;
    sa.sa_mask = endingset();
    for (int sig : ENDING) {
        struct sigaction old;
        // A signal ignored by the caller (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

void scratch_hold(bool hold) {
    sigset_t set = endingset();
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}
