// The interactive program: the screens, their field helpers and dialogues,
// and the data file writers, all over the shared model.
#pragma once
#include <cstddef>

#include "model/model.h"

// ------------------------------------------------------------ operations

// Program entry (the body of main, testable), title screen, menus.
int app_main();
int intro();
int buscontrol();
int secontrol();

// "Save to (C)urrent or (N)ew File or (D)isregard" in the current window:
// C saves, N asks for a new name into name (NAME_ROOM bytes), makes the
// file name into file (FILE_ROOM bytes) and saves; where a file of that
// name exists, only after "File exists. Replace it? (Y/N)" answered Y, and
// otherwise nothing is saved and name and file are put back.
constexpr size_t NAME_ROOM = sizeof fnamee;
constexpr size_t FILE_ROOM = sizeof vfile;
static_assert(sizeof gnamee == NAME_ROOM && sizeof gfile == FILE_ROOM);
void savedlg(char* answer, char* name, int (*naming)(), char* file, int (*save)());

// The column headings of the periods in use.
void headings();

// Screen field helpers.
int tput(int y, int x, const char* text);
int flput(int y, int x, float dec);
int fldput(int y, int x, float dec);
int prompt(char* data, int max_len, int row, int col);
// As prompt; true when the field was left with a text other than the one
// it showed on entry.
bool promptch(char* data, int max_len, int row, int col);
// As promptch for an amount's field: where the text left in it does not
// read whole as a number, the message line says what it reads as ("10,000
// reads as 10") until the next field is left; the text stays as typed.
// renote shows that message again after a window opened over it.
bool promptamt(char* data, int max_len, int row, int col);
void renote();
// The fields of a statement line (promptamt) in the periods in use.
void reprompt(LineItem& inch, int len, int yput);
void reflput(int yput, const YearTotals& flash);
void mess();

// Statements.
int finstrt();
int finfil();
int redo();
int prassets();
int prliabilities();
int princome();

// The screens' saves of the data files (the writing itself is the model's).
int finsav();
int growsav();
// The figures as the data files hold them are noted at every save and
// recall (finkeep, growkeep after a recall); unsaved is true when either
// file's figures have changed since. askquit is the menu bar's TOP_QUIT:
// with figures unsaved it asks whether to end, as Alt-X does.
void finkeep();
void growkeep();
bool unsaved();
int askquit();

// Ratios and growth.
int prratio();
int doratio();
int growth();
int grchek();
int prgrowth();
