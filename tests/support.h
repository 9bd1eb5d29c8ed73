// Shared helpers for the tests: a fresh program on the virtual console,
// scratch directories, whole files, the message line, whole sessions of the
// program, and other programs run to their end.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "kit/kit.h"
#include "platform/virtual.h"

namespace fs = std::filesystem;

// A fresh virtual console, kit and application state.
void fresh();

// A fresh kit started on the virtual console, window 0 from row top_line,
// its start-up tone forgotten.
void start_kit(int top_line = 1);

// Keys given one at a time and only while no tone sounds, so that an error
// beep's pause does not swallow the next key.
void feed_when_quiet(std::vector<std::vector<uint8_t>> keys);

// Makes a key code one of accept's end keys (its bit in KEYMATCH), or
// takes it out of them.
void end_key(int key, bool ends = true);

// A fresh kit with the status line on row 1 and a clear screen, as the
// menus start.
void start_menus();
// A menu run on queued keys.
struct MenuOutcome {
    int code;    // exit code of the run: -1 returned, 1 keys ran out
    int result;  // the menu's result when it returned
};

// Keys written as in the tests' tables: plain characters, and "<U>", "<F1>"
// and the like for the keys that are not.
void press(const std::string& keys);

// ------------------------------------------------------------ files

// A directory of its own under the temporary directory (its name starts
// with tag), removed with all it holds at the end.
struct TempDir {
    fs::path dir;
    explicit TempDir(const char* tag = "kvtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The names in it, sorted.
    std::vector<std::string> files() const;
};

// A temporary directory that is the current directory while it lives.
struct Scratch : TempDir {
    fs::path old = fs::current_path();
    explicit Scratch(const char* tag = "kvtest");
    ~Scratch();
};

// A file's bytes ("" when it cannot be read), and a file made of bytes.
std::string slurp(const fs::path& name);
void spit(const fs::path& name, const std::string& bytes);

// The bytes of tests/fixtures/name, and a copy of them under another name.
std::string fixture(const char* name);
void copy_fixture(const char* name, const fs::path& to);

// ------------------------------------------------------------ the screen

inline std::string blanks(int n) { return std::string(n, ' '); }

// How often what occurs in s, overlaps counted.
int occurrences(const std::string& s, const std::string& what);

// Screen text with its leading and trailing blanks removed.
std::string trim(std::string s);
// Screen text with its trailing blanks removed.
std::string trimmed(int r, int c, int n);

// The error area of the message line shows this text, then a blank and the
// number as the kit writes it ("#  350"); without a text, the number alone.
::testing::AssertionResult shows_error(const std::string& text, int number);
::testing::AssertionResult shows_error(int number);

// The prompt area of the message line asks for a menu selection, the
// cursor just after the prompt.
::testing::AssertionResult asks_selection();

// ------------------------------------------------------------ sessions

// A checkpoint: called when the program waits for a key and the keys typed
// so far are used up; it looks at the screen and types the next keys.
using Stage = std::function<void()>;

// Runs the program with these keys, then the stages in turn; returns the
// exit code (CON_EXIT_EOF when the keys ran out). Error beeps are silenced
// so that no typed-ahead key is lost to their pause.
int play(const std::string& keys, std::vector<Stage> stages = {});

// Key scripts of whole sessions and the statement lines they pass.
namespace session {

// Extended keys as the byte pairs the console delivers.
extern const std::string F10, ALTX;

// The start-up pause of the kit takes a waiting key, the title screen the
// next; then the menu bar is up.
extern const std::string START, FINANCIALS;

// An amount field (8 wide): a text shorter than the field is ended with
// Enter, a full one ends the field by itself; "" keeps the text shown.
std::string fld(const std::string& s, size_t len = 8);

// The statement lines in the order the screens offer them.
std::vector<LineItem*> assets_order();
std::vector<LineItem*> liabilities_order();
std::vector<LineItem*> income_order();

// The keys of one entry pass over lines, each offered for `periods`
// periods: text(line, period) is typed into its field ("" keeps it).
std::string pass(const std::vector<LineItem*>& lines, int periods,
                 const std::function<std::string(LineItem*, int)>& text);
// A pass that keeps every field.
std::string keep(const std::vector<LineItem*>& lines, int periods);

}  // namespace session

// ------------------------------------------------------------ programs

// What a program did: its exit status (-1 when it did not exit), its
// standard output and its standard error.
struct Ran {
    int code = -1;
    std::string out, err;
};

// A text as one word of a shell command line.
std::string shell_word(const std::string& s);

// Runs a command line through the shell, standard input from /dev/null.
Ran shell(const std::string& cmd);
// The program itself with these arguments, as words of a command line.
Ran korvanta(const std::string& args);

// Runs a command (no shell, standard error left alone) and returns its
// standard output; *rc gets its exit status, or -1 when it could not be run.
std::string run(const std::vector<std::string>& argv, int* rc = nullptr);

// korvanta-cli with args under address-space limits from `from` KiB up,
// step at a time, until a run ends done (exit 0, or 1 for something found)
// or the limit passes `to`. Each run in which the program started is given
// to each (below some limit the system's loader does not start it). True
// when a run ended done.
bool under_limits(const std::string& args, long from, long to, long step,
                  const std::function<void(long kb, const Ran& r)>& each);

// The full name of a program on PATH, or "".
std::string on_path(const char* prog);

// Polls done() every 20 ms until it holds (true) or secs have passed.
bool wait_for(const std::function<bool()>& done, double secs = 10);

// Whether process pid has a file of dir open for writing, one without a
// name included.
bool writes_in(pid_t pid, const fs::path& dir);
