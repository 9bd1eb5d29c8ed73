// Temporary files of the commands, removed when a signal ends the run.
#include "report/scratch.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int SLOTS = 2;
constexpr int PATHLEN = 4096;
char kept[SLOTS][PATHLEN];
volatile sig_atomic_t used[SLOTS];

const int ENDING[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};

void ending(int sig) {
    for (int k = 0; k < SLOTS; ++k)
        if (used[k]) unlink(kept[k]);
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void scratch_keep(const char* path) {
    size_t n = std::strlen(path);
    if (n >= PATHLEN) return;
    for (int k = 0; k < SLOTS; ++k) {
        if (used[k]) continue;
        std::memcpy(kept[k], path, n + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        used[k] = 1;
        return;
    }
}

void scratch_drop(const char* path) {
    for (int k = 0; k < SLOTS; ++k)
        if (used[k] && std::strcmp(kept[k], path) == 0) used[k] = 0;
}

void scratch_guard() {
    struct sigaction sa = {};
    sa.sa_handler = ending;
    sigemptyset(&sa.sa_mask);
    for (int sig : ENDING) sigaddset(&sa.sa_mask, sig);
    for (int sig : ENDING) {
        struct sigaction old;
        // A signal ignored by the caller (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}
