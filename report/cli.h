// The command line of the program: options, and the commands that read the
// data files without the screens.
#pragma once

// Exit codes of the commands.
enum {
    EXIT_FOUND = 1,   // check found something
    EXIT_USAGE = 2,   // a wrong option, command or format
    EXIT_FILE = 3,    // a file could not be read (the others were reported)
    EXIT_OUTPUT = 4,  // the output could not be written
    EXIT_DIR = 5,     // the directory of -C cannot be used

    // A module a command needs (the workbook writer, import) is missing or
    // cannot be loaded.
    EXIT_NOMODULE = 127,
};

// Runs the command line: the exit code of a command, --help or --version,
// or -1 when the interactive program is to run (no command; -C has then
// been applied).
int cli(int argc, char** argv);
