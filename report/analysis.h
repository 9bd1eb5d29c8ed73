// The further analysis beyond the seventeen ratios: every figure written
// once, by name, as an expression over the statements' keys; an evaluator
// gives the reports' figures and a printer the workbook's formulas.
//
// Expressions: numbers, keys (a typed line or a total by its program name,
// a ratio or an earlier figure by its output key, "mult" the annualising
// factor), + - * / and parentheses. A key followed by ' is the figure of the
// period before (for the present year, Year 2). Every quotient whose divisor
// is zero is undefined, and so is anything computed from an undefined value
// or from a period the file does not hold: undefined is never 0.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct Report;

// How a figure is shown and what its value is.
enum FigForm {
    FIG_AMOUNT,  // an amount, a whole number
    FIG_TIMES,   // a multiple or plain number, two decimals
    FIG_SHARE,   // a fraction shown as a percentage
    FIG_DAYS,    // days, a whole number
    FIG_ZONE,    // the zone of the score its expression names
};

struct FigDef {
    std::string key;                // its output key ("debt_ratio")
    std::string label;              // as the reports write it
    std::string section;            // the heading it stands under
    std::string words;              // the formula in words
    std::string expr;               // the formula, as described above
    int form;                       // FigForm
    const char* unit;               // in the CSV and JSON outputs: amount, fraction, times, days, score, zone
    bool change;                    // slot t compares period t with t + 1, not a period
    bool peer;                      // one of the figures `compare` sets side by side
    std::vector<std::string> from;  // the line and total keys it rests on
};

// The table: the fixed figures, then common-size and change for every
// statement line and total, in the screens' order. Built once.
const std::vector<FigDef>& figtable();
// The section headings of the table, in order.
extern const char* const figsections[];
extern const int nfigsections;

// One figure's values for one report: per period (per comparison for a
// change), an undefined value as NaN.
struct RepFigure {
    int def;  // index in figtable()
    float value[3];
};

// Fills rep.figures from the report's lines, totals, ratios and factor.
void analyse(Report& out);

bool undefined(float v);
// The text of a figure in the text and HTML reports: the form's text, "n/a"
// when undefined; the zone's name for a zone.
std::string figshown(const FigDef& d, float v);
// The zone of a score: "safe", "grey", "distress", or "" when undefined.
const char* zonename(float z);
// What one comparison slot compares ("Present Year vs Year 2").
std::string changename(int slot);
// The slots of a figure a report of n periods fills: periods, or n - 1
// comparisons.
int figslots(const FigDef& d, int periods);

// A spreadsheet formula (without "=") for figure def in slot t: each key is
// replaced by what ref gives for it (a cell reference, "NA()" for a period
// not held), and the whole is "" where the program's figure is undefined.
// ref(key, period): key is a line, total, ratio, figure key or "mult".
std::string figformula(int def, int t, const std::function<std::string(const std::string&, int)>& ref);

// The three report sections; each returns 0, or -1 when a write failed.
int figtextout(const Report& r, FILE* out);
// A text for HTML, with & < > " escaped.
std::string htmlesc(const std::string& s);
// The further analysis as the page's tables; the rows' ids start with id,
// the report's own, so that a page of many reports keeps them apart.
std::string fightml(const Report& r, const std::string& id);

// Ratio k's output key, and whether it had its divisor in period t (the
// ratio screen shows 0 where it had not).
const char* ratiokey(int k);
bool ratioheld(const Report& r, int k, int t);
