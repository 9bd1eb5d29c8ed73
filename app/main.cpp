// Process entry of the interactive program. A command line goes to the
// commands' program (korvanta-cli), so that the libraries the reports need
// are never loaded into the interactive one.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/console.h"

namespace {

// Where korvanta-cli is: beside this program in the build tree, or in
// libexec when installed. Only this program's own location counts, never
// the environment, so nothing outside can choose what runs.
std::string clipath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string dir(self, std::strrchr(self, '/') ? std::strrchr(self, '/') - self : 0);
    for (const char* rel : {"/korvanta-cli", "/../libexec/korvanta/korvanta-cli"}) {
        std::string p = dir + rel;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string cli = clipath();
        if (!cli.empty()) execv(cli.c_str(), argv);
        std::fprintf(stderr, "korvanta: the commands' program korvanta-cli cannot be run: %s\n",
                     cli.empty() ? "not installed beside korvanta" : std::strerror(errno));
        return 127;
    }
    con_use_terminal();
    return app_main();
}
