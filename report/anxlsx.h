// Internal to the workbook writer: the further analysis as a sheet of live
// formulas over the statement and ratio sheets, and the writers' guard
// against the library's shortages.
#pragma once
#include <xlsxwriter.h>

#include <cstdio>
#include <functional>
#include <string>

struct Report;
struct FigDef;

struct FigFormats {
    lxw_format *head, *whole, *dec, *pct;
};
// The sheet's formats, made once per workbook.
FigFormats figformats(lxw_workbook* wb);

// One figure's cell: formula (without "=") with v as its cached result, an
// empty cell for an undefined v, with a note when note is set.
lxw_error figcell(const FigFormats& f, lxw_worksheet* ws, int row, int col, const FigDef& d, float v,
                  const std::string& formula, bool note);
// The note on a figure's column head in the tables: its formula in words,
// its keys and, for a change, which periods a row compares.
std::string fighead(const FigDef& d);
// The head itself, which says which family a line's figure belongs to.
std::string figheadlabel(const FigDef& d);

// Writes the report's further figures on ws: a formula per figure and slot
// with the program's figure as its cached result, the formula in words as a
// comment on each label and a note on each undefined cell (for the rows of
// every line and total, one comment on their heading says both). ref(key,
// period) gives the cell of a line, total, ratio or "mult" ("NA()" for a
// period not held). *last gets the sheet's last row. False when a write
// failed.
bool figsheet(const FigFormats& f, lxw_worksheet* ws, const Report& r,
              const std::function<std::string(const std::string&, int)>& ref, int* last);

// The file the library builds a workbook in: in TMPDIR (else /tmp),
// without a name from the moment it is made, so that nothing is left
// however the run ends; path is what the library opens it by
// (/proc/self/fd/N). Where the system gives no such path, a private named
// file, removed by bookclose or by an ending signal.
struct BookFile {
    int fd = -1;
    std::string path, dir;  // dir: the library's own temporary files
    bool named = false;
};
// False with the reason in xlsxwhy() when the file cannot be made.
bool bookopen(BookFile& f);
// Removes and closes the file; nothing when none was made.
void bookclose(BookFile& f);
// While one lives, the library's own complaints on standard error go
// nowhere: a failure is told in one line of the program's own, with the
// reason xlsxwhy() keeps. Only around the library's calls, so that no line
// of the program's is lost.
struct Hush {
    FILE* saved;
    Hush();
    ~Hush();
    Hush(const Hush&) = delete;
    Hush& operator=(const Hush&) = delete;
};

// Closes (writes) the workbook: false for a shortage of memory, which the
// caller throws once its file is dropped; else ok tells whether it was
// written, with the library's reason kept.
bool bookdone(lxw_workbook* wb, bool& ok);
// The library's error e in words, with the system's reason err (errno)
// where there is one.
std::string libwhy(lxw_error e, int err);
// Why the last workbook failed; "" when its writer knows no reason.
void xlsxfailed(const std::string& why);
const char* xlsxwhy();

// Throws std::bad_alloc unless the memory of one of the library's larger
// steps (a sheet, closing the workbook) can be had: it does not survive
// every shortage of its own.
void xlsxheadroom();
