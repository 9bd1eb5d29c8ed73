// The figures computed from the typed statements, each written once as a
// formula over named values: the ratios, the annualising factor, the growth
// inputs taken from the statements, the projection and the reports' further
// analysis. One evaluator gives the program's figures from this table, one
// printer the workbook's formulas.
#pragma once
#include "model/language.h"

// ------------------------------------------------------------ the table

// A figure of the statements' periods, by its name.
struct Figure {
    const char* name;
    const char* formula;
};
// A ratio, with the name and the unit the outputs give it: stable, as
// scripts and the importer read the outputs by them, and none the same as a
// statement line's.
struct RatioFigure {
    const char* name;
    const char* formula;
    const char* key;
    const char* unit;   // amount, fraction, times or days
    const char* words;  // the formula in words, as the manual and the JSON report give it
    int direction;      // +1 higher is better, -1 lower is better, 0 neither
};
// The 17 ratios in the ratio screen's order: lines, totals, earlier
// ratios, the factor by name.
extern const RatioFigure ratiofig[17];
// The annualising factor from the kind of period.
extern const Figure factorfig;

// A growth table row's formula, for the years from `from` on (0: Year1);
// the years before it keep what they hold.
struct GrowFigure {
    int row;  // GrowRow
    int from;
    const char* formula;
};
// Year1's inputs from the present year of the statements (statement names).
extern const GrowFigure fromstmt[9];
// The projection, row by row in the order it is computed, each year in
// turn (the names of growrow; rates are fractions).
extern const GrowFigure projection[19];

// The compiled forms of the table.
const Code& ratiocode(int k);
const Code& factorcode();
const Code& fromstmtcode(int i);
const Code& projcode(int i);

// The resolver of the statements' names (lines, totals, ratios, sint, lint,
// mult, kind) and that of the growth rows' names.
bool stmtname(std::string_view name, When when, Ref& out);
bool growthname(std::string_view name, When when, Ref& out);

// ------------------------------------------------------------ the further analysis
//
// The reports' figures beyond the ratios (model/further.h names them). Their
// names are those of the statements, the ratios' and the further figures'
// above them, PREV(n) the period before.
const Code& figcode(int k);
bool furthername(std::string_view name, When when, Ref& out);
