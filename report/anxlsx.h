// Internal to the workbook writer: the further analysis as a sheet of live
// formulas over the statement and ratio sheets, and the writers' guard
// against the library's shortages.
#pragma once
#include <functional>
#include <string>

struct Report;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

struct FigFormats {
    lxw_format *head, *whole, *dec, *pct;
};
// The sheet's formats, made once per workbook.
FigFormats figformats(lxw_workbook* wb);

// Writes the report's further figures on ws: a formula per figure and slot
// with the program's figure as its cached result, the formula in words as a
// comment on each label and a note on each undefined cell (for the rows of
// every line and total, one comment on their heading says both). ref(key,
// period) gives the cell of a line, total, ratio or "mult" ("NA()" for a
// period not held). *last gets the sheet's last row. False when a write
// failed.
bool figsheet(const FigFormats& f, lxw_worksheet* ws, const Report& r,
              const std::function<std::string(const std::string&, int)>& ref, int* last);

// Throws std::bad_alloc unless the memory of one of the library's larger
// steps (a sheet, closing the workbook) can be had: it does not survive
// every shortage of its own.
void xlsxheadroom();
