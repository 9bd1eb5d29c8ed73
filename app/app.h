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
// C saves, N asks for a new name into name, makes the file name and saves.
void savedlg(char* answer, char* name, int (*naming)(), int (*save)());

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
