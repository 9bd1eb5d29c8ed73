// Process entry: the options of a command-line tool, then the program itself
// on the terminal.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "platform/console.h"

namespace {

const char USAGE[] =
    "Usage: korvanta [--help | --version]\n"
    "\n"
    "KORVANTA 2.0 analyses a business's financial statements: a balance sheet\n"
    "and an income statement for up to three periods, seventeen financial\n"
    "ratios and a five-year sustainable-growth projection. It runs full-screen\n"
    "in a terminal of at least 80 x 25 and is driven from the keyboard.\n"
    "\n"
    "Keys: cursor keys, Tab and Enter move and choose; F1 help; F2 undo;\n"
    "F10 leaves a menu (from the menu bar: ends the program); Alt-X ends the\n"
    "program; Alt-P prints the screen; Ctrl-J is Ctrl-Enter. Where Alt does\n"
    "not reach the program, set ESCDELAY=1000 and type Esc, then the letter.\n"
    "\n"
    "Data files are kept in the current directory: NNNN61 for statements and\n"
    "NNNN62 for growth inputs, NNNN being the four-character name typed.\n"
    "Alt-P appends to the file named by KORVANTA_PRINTER (default korvanta.prn).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("korvanta %s\n", KV_VERSION);
            return 0;
        }
        std::fputs(USAGE, stderr);
        return 2;
    }
    con_use_terminal();
    return app_main();
}
