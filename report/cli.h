// The command line of the program: options, and the commands that read the
// data files without the screens.
#pragma once
#include <cstdio>

#include "report/exits.h"

// Runs the command line: the exit code of a command, --help or --version,
// or -1 when the interactive program is to run (no command; -C has then
// been applied).
int cli(int argc, char** argv);

// The import command as its module gives it, loaded on first use
// (report/importload.cpp); without the module, EXIT_NOIMPORT with one line
// on standard error. And its options, for --help.
int importmodcmd(int argc, char** argv);
void importmodhelp(FILE* f);
