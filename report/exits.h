// The program's exit codes and their account for --help: one small header,
// so that import, a room of its own, takes them without the commands.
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

// Exit codes of import, beyond those of every command.
enum {
    EXIT_UNMAPPED = 6,    // an account row matched by no pattern or by two
    EXIT_FIGURE = 7,      // a figure not read exactly, or too wide for its field
    EXIT_EXISTS = 8,      // the data file exists and --replace was not given
    EXIT_TWICE = 9,       // two sources hold one account or line, or one an account twice
    EXIT_COLUMN = 10,     // a column that is neither a period nor the label
    EXIT_TOTAL = 11,      // a total of the source that its lines, as mapped, do not make
    EXIT_NOIMPORT = 127,  // the import module is not installed or cannot be loaded
};
// No exit code: import's answer to --help, after which the commands show
// their whole usage.
constexpr int IMPORT_HELP = -2;

// What --help says of them.
inline constexpr char EXITS[] =
    "Exit codes of the commands: 0 done; 1 check found something; 2 a wrong\n"
    "option, command or format; 3 a file could not be read (the others are\n"
    "still reported); 4 the output could not be written, is an input, or\n"
    "memory ran out; 5 DIR of -C cannot be used; 127 the commands' program\n"
    "korvanta-cli is missing, or a module a command needs (korvanta-xlsx.so\n"
    "for a workbook, korvanta-import.so for import) is missing or cannot be\n"
    "loaded, with the system's reason (or, for a module built for another\n"
    "interface, both versions; another table of figures). A workbook that\n"
    "cannot be built says why (TMPDIR, the workbook library's own files).\n"
    "list of a DIR without a data file says so. The interactive program: 0\n"
    "normal end; 1 end of input; 128+n ended by signal n; 200 internal error;\n"
    "202 no usable terminal; 203 too little memory at start; 204 an\n"
    "allocation failed.\n";
