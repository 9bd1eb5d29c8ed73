// Process entry: the command line, then the program itself on the terminal.
#include "app/app.h"
#include "app/cli.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    int code = cli(argc, argv);
    if (code >= 0) return code;
    con_use_terminal();
    return app_main();
}
