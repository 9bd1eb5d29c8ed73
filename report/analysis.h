// The further analysis beyond the seventeen ratios, for the reports: the
// figures of the model's table (figtable()) evaluated for a report, and
// their texts, tables and spreadsheet formulas.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/further.h"

struct Report;

// One figure's values for one report: per period (per comparison for a
// change), an undefined value as NaN.
struct RepFigure {
    int def;  // index in figtable()
    float value[3];
};

// Fills rep.figures, and the ratios' `held`, from the report's lines,
// totals and factor.
void analyse(Report& out);

bool undefined(float v);
// The text of a figure in the text and HTML reports: the form's text, "n/a"
// when undefined; the zone's name for a zone.
std::string figshown(const FigDef& d, float v);
// Figure k of report r in slot t as figshown gives it, a score out of a
// count as "6 of 9".
std::string figshownin(const Report& r, size_t k, int t);
// What one comparison slot compares ("Present Year vs Year 2").
std::string changename(int slot);
// The slots of a figure a report of n periods fills: periods, or n - 1
// comparisons.
int figslots(const FigDef& d, int periods);

// A spreadsheet formula (without "=") for figure def in slot t: each key is
// replaced by what ref gives for it (a cell reference, "NA()" for a period
// not held), and the whole is "" where the program's figure is undefined.
// ref(key, period): key is a line or total by its program name, a figure
// of the table by its key, or "mult"; a ratio is written out in full, as
// the further figures' rule reads it.
std::string figformula(int def, int t, const std::function<std::string(const std::string&, int)>& ref);

// The figure's formula over the outputs' keys ("annualising_factor" the
// factor, PREV(k) the period before), as the JSON report gives it.
std::string figexpression(int def);

// The three report sections; each returns 0, or -1 when a write failed.
int figtextout(const Report& r, FILE* out);
// A text for HTML, with & < > " escaped.
std::string htmlesc(const std::string& s);
// The further analysis as the page's tables; the rows' ids start with id,
// the report's own, so that a page of many reports keeps them apart.
std::string fightml(const Report& r, const std::string& id);

// Ratio k's formula over the outputs' keys, the ratio screen's zero rule
// written out (the JSON report's "expression"), and the keys of the lines,
// totals and ratios it rests on.
const std::string& ratioexpression(int k);
const std::vector<std::string>& ratiofrom(int k);
// Ratio k's output key, and whether it is defined in period t under the
// further figures' rule (the ratio screen shows 0 where it is not).
const char* ratiokey(int k);
bool ratioheld(const Report& r, int k, int t);
