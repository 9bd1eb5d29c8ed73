// The figures computed from the typed statements, each written once as a
// formula over named values: the ratios, the annualising factor, the growth
// inputs taken from the statements, the projection and the reports' further
// analysis. One evaluator gives the program's figures from this table, one
// printer the workbook's formulas.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// ------------------------------------------------------------ the language
//
// A formula holds numbers (2, 6.56), names, + - * / and parentheses, with
// the usual precedence and evaluated left to right; and
//   Q(a;b)          a/b, or 0 when b is 0 (the ratio rule);
//   U(a;b)          a/b, or undefined (NaN; an #N/A cell) when b is 0;
//   IF(n="L";a;b)   a when the letter that name n holds is L (either case);
//   ABS(a)          the size of a;
//   POS(a)          1 when a is above 0, else 0 (a score's signal);
//   HELD(a)         1 when a is defined, else 0; N(a) a, or 0 when undefined
//                   (a score that counts the signals a file allows);
//   PREV(n), YEAR1(n)  a growth row's value in the year before, in Year1; a
//                   further figure's name in the period before.
// A name alone is the value of the same period (or year).

// What a name stands for.
enum class Src : unsigned char {
    line,    // typed statement line, index in the data file's order
    total,   // index in tottab
    ratio,   // index in ratiofig
    sint,    // the short-term interest rate, in percent
    lint,    // the long-term interest rate, in percent
    factor,  // the annualising factor
    kind,    // the set-up's letter of the kind of period
    grow,    // growth table row (GrowRow)
    fig,     // further figure, index in figtable()
};
enum class When : unsigned char { same, prev, year1 };
struct Ref {
    Src src;
    int index;
    When when;
};

// A compiled formula, in postfix order.
struct Node {
    enum Op : unsigned char { NUM, REF, ISLETTER, ADD, SUB, MUL, DIV, QUOT0, QUOTNAN, IF, ABS, POS, HELD, ORZERO } op;
    Ref ref;          // REF, ISLETTER; NUM: index, its decimals as written
    long double num;  // NUM; ISLETTER: the letter's code
};
using Code = std::vector<Node>;

// Finds a name's reference; false for a name it does not know.
using Resolver = bool (*)(std::string_view name, When when, Ref& out);
// Compiles text; an empty Code and a reason in *error for a formula that
// does not read.
Code compile(const char* text, Resolver resolve, std::string* error = nullptr);

// The values an evaluation reads.
struct Values {
    virtual long double value(const Ref& ref) const = 0;

protected:
    ~Values() = default;
};
// The formula's value in extended precision (rounding is the caller's).
// strict: every quotient by zero, or by a divisor that is no finite
// number, is undefined, Q's too (the further analysis's rule).
long double evaluate(const Code& code, const Values& values, bool strict = false);

// The cell references a printed formula uses.
struct Cells {
    virtual std::string cell(const Ref& ref) const = 0;

protected:
    ~Cells() = default;
};
// The formula as a spreadsheet formula (without the leading '='), its
// grouping kept by parentheses so that it computes in the same order.
// strict: Q divides plainly, so that its zero divisor is the cell's error.
std::string spreadsheet(const Code& code, const Cells& cells, bool strict = false);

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
// turn (growth row names; rates are fractions).
extern const GrowFigure projection[19];
// The growth rows' names, in GrowRow order.
extern const char* const growname[24];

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
