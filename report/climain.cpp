// Process entry of the commands (korvanta-cli, which korvanta runs for any
// command line). Without a command, after -C, it hands over to the
// interactive program in the directory chosen.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/model.h"
#include "report/cli.h"
#include "report/scratch.h"

namespace {

void nostack(int) {
    static const char said[] = "korvanta: out of memory\n";
    ssize_t n = write(2, said, sizeof said - 1);
    (void)n;
    _exit(EXIT_OUTPUT);
}

// Touches 512 KB of stack. A stack grows a page at a time, and under a
// limit on the process's memory a page it cannot have is a crash wherever
// the run is; so the pages are taken here, where their refusal is a shortage.
__attribute__((noinline)) void growstack() {
    volatile char pad[512 << 10];
    for (size_t i = sizeof pad; i >= 4096; i -= 4096) pad[i - 1] = 0;  // from the top down, a page at a time
    pad[0] = 0;
}

void takestack() {
    static char alt[16 << 10];
    stack_t ss = {};
    ss.ss_sp = alt;
    ss.ss_size = sizeof alt;
    struct sigaction sa = {}, old = {};
    sa.sa_handler = nostack;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    if (sigaltstack(&ss, nullptr) != 0 || sigaction(SIGSEGV, &sa, &old) != 0) return;
    growstack();
    sigaction(SIGSEGV, &old, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The run-time sets aside room for exceptions before main; where it
    // found none, the first shortage would end in terminate. Less than this
    // probe (volatile, so that no compiler drops it) is a shortage at once.
    static void* volatile room;
    room = std::malloc(256 << 10);
    if (!room) {
        std::fputs("korvanta: out of memory\n", stderr);
        return EXIT_OUTPUT;
    }
    std::free(room);
    takestack();
    scratch_guard();
    int code = cli(argc, argv);
    if (code >= 0) {
        // The commands close their own outputs and say when that fails; the
        // destructors of the tables and texts built for one run would free
        // what the end of the process frees anyway, at 8 % of a one-file
        // report's instructions. Coverage's counters and the leak check are
        // written at exit, so their builds end normally.
#ifndef KV_FULL_EXIT
        std::fflush(nullptr);
        _exit(code);
#endif
        return code;
    }
    // bin/korvanta beside libexec/korvanta when installed, or beside this
    // program in the build tree.
    std::string prog = beside_self({"/korvanta", "/../../bin/korvanta"});
    if (!prog.empty()) {
        char name[] = "korvanta";
        char* args[] = {name, nullptr};
        execv(prog.c_str(), args);
    }
    std::fprintf(stderr, "korvanta-cli: the interactive program korvanta cannot be run: %s\n",
                 prog.empty() ? "not installed beside korvanta-cli" : std::strerror(errno));
    return 127;
}
