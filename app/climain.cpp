// Process entry of the commands (korvanta-cli, which korvanta runs for any
// command line). Without a command, after -C, it hands over to the
// interactive program in the directory chosen.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/cli.h"
#include "platform/console.h"

namespace {

// The interactive program: bin/korvanta beside libexec/korvanta when
// installed, or beside this program in the build tree.
std::string programpath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string dir(self, std::strrchr(self, '/') ? std::strrchr(self, '/') - self : 0);
    for (const char* rel : {"/korvanta", "/../../bin/korvanta"}) {
        std::string p = dir + rel;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    int code = cli(argc, argv);
    if (code >= 0) return code;
    std::string prog = programpath();
    if (!prog.empty()) {
        char name[] = "korvanta";
        char* args[] = {name, nullptr};
        execv(prog.c_str(), args);
    }
    // Not found: the same program, in this process.
    con_use_terminal();
    return app_main();
}
