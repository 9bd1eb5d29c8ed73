// Process entry of the commands (korvanta-cli, which korvanta runs for any
// command line). Without a command, after -C, it hands over to the
// interactive program in the directory chosen.
#include <unistd.h>

#include <string>

#include "app/app.h"
#include "report/cli.h"
#include "report/scratch.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    scratch_guard();
    int code = cli(argc, argv);
    if (code >= 0) return code;
    // bin/korvanta beside libexec/korvanta when installed, or beside this
    // program in the build tree.
    std::string prog = beside_self({"/korvanta", "/../../bin/korvanta"});
    if (!prog.empty()) {
        char name[] = "korvanta";
        char* args[] = {name, nullptr};
        execv(prog.c_str(), args);
    }
    // Not found: the same program, in this process.
    con_use_terminal();
    return app_main();
}
