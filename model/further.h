// The reports' further analysis: the figures beyond the ratios, per period,
// each a formula of the model's table. Their rule is the strict one: a
// quotient by zero or by a total beyond single precision, or a value of a
// period the file does not hold, makes a figure undefined, never 0; a ratio named in them is the ratio under that
// rule.
#pragma once
#include <string>
#include <vector>

// How a figure is shown and what its value is.
enum FigForm {
    FIG_AMOUNT,  // an amount, a whole number
    FIG_TIMES,   // a multiple or plain number, two decimals
    FIG_SHARE,   // a fraction shown as a percentage
    FIG_DAYS,    // days, a whole number
    FIG_ZONE,    // the zone of the score its formula names
    FIG_OUTOF,   // a whole score out of the count the figure before it holds: "6 of 9"
};

struct FigDef {
    std::string key;                // its name, and its output key ("debt_ratio")
    std::string label;              // as the reports write it
    std::string section;            // the heading it stands under
    std::string words;              // the formula in words
    std::string expr;               // the formula
    int form;                       // FigForm
    const char* unit;               // in the CSV and JSON outputs: amount, fraction, times, days, score, zone
    bool change;                    // compares a period with the one before it
    bool peer;                      // one of the figures `compare` sets side by side
    std::vector<std::string> from;  // the line and total keys it rests on, a ratio by its key
    int direction = 0;              // +1 higher is better, -1 lower is better, 0 neither
};

// A zone of a score, the highest first: a score above its bound, or from
// it; the last zone, with no bound, holds the scores below the one before.
struct Zone {
    const char* name;
    const char* bound;  // as the outputs and the workbook's formulas write it
    bool from;
};
// The zones of Altman's Z'' score, the one rule of FIG_ZONE.
extern const Zone zones[3];
// The zone of a score: "safe", "grey", "distress", or "" when undefined.
const char* zonename(float z);
// The zones in words ("safe above 2.6, grey from 1.1 to 2.6, ...").
std::string zonewords();
// A spreadsheet formula of the zone of the score formula e; "" when e is
// no number.
std::string zoneformula(const std::string& e);

// The table: the fixed figures, then common-size and change for every
// statement line and total, in the screens' order. Built once.
const std::vector<FigDef>& figtable();
// A person's own figure, as a figures file gives it.
struct OwnFigure {
    std::string key, label, formula, unit, direction;
    int line;  // in the file
};
// Adds a person's own figures after the built-in ones, under their own
// heading; called at most once, before the table is first used. False, with
// the file, the line, the figure and the reason in why, for a formula that
// does not read (with its column), an unknown name, a circular reference,
// a key that is a name already, or a unit or direction not known. unit:
// amount, times, fraction, percent or days; direction: higher, lower or
// none.
bool ownfigures(const std::vector<OwnFigure>& own, const std::string& file, std::string& why);
// A direction's word in the outputs: "higher", "lower" or "none".
const char* directionname(int direction);
// The section headings of the table, in order.
extern const char* const figsections[];
extern const int nfigsections;
// The sections of every line's common-size share and of every line's
// change; the person's own figures are the last.
extern const int figcommon, figchange;
