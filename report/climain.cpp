// Process entry of the commands (korvanta-cli, which korvanta runs for any
// command line). Without a command, after -C, it hands over to the
// interactive program in the directory chosen.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/model.h"
#include "report/cli.h"
#include "report/scratch.h"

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
