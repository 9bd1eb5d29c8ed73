// Process entry of the interactive program. A command line goes to the
// commands' program (korvanta-cli), so that the libraries the reports need
// are never loaded into the interactive one.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        // Beside it in the build tree, in libexec when installed.
        std::string cli = beside_self({"/korvanta-cli", "/../libexec/korvanta/korvanta-cli"});
        if (!cli.empty()) execv(cli.c_str(), argv);
        std::fprintf(stderr, "korvanta: the commands' program korvanta-cli cannot be run: %s\n",
                     cli.empty() ? "not installed beside korvanta" : std::strerror(errno));
        return 127;
    }
    con_use_terminal();
    return app_main();
}
