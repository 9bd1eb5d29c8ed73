// The analysis of one financial data file as a plain value: every figure the
// statement, ratio and growth screens show, unformatted. Built by the same
// computations the screens call; the text, CSV, JSON, HTML and workbook
// writers each render it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include <string_view>
#include <vector>
#include "model/findata.h"

#include "model/facts.h"
#include "model/figtext.h"
#include "model/model.h"
#include "report/analysis.h"
#include "report/shown.h"

// One row of a statement screen: a typed line or a computed total.
struct RepLine {
    const char* label;     // as the screen writes it
    int screen;            // 0 assets, 1 liabilities and equity, 2 income statement
    int row;               // row inside the screen's window
    int item;              // typed line: index in the data file's order (0..26); total: -1
    int total;             // total: index in the table of totals (0..12); typed line: -1
    std::string text[3];   // typed text per period, trailing blanks dropped (typed lines only)
    float value[3];        // value per period; periods beyond `periods` are 0
    const char* key = "";  // the program's name of the line or total ("cash", "totalas")
    double read[3] = {};   // typed line: the text's value as read, before the totals narrow it
    std::string typed[3];  // text as the data file holds it, blanks kept (typed lines only)
};

struct RepRatio {
    const char* label;      // as the ratio screen writes it
    const char* group;      // the heading it stands under
    bool whole;             // shown as a whole number (else two decimals)
    float value[3];         // per period, annualised by `mult`
    int row = 0;            // row of the ratio screen
    const char* key = "";   // its name in the outputs ("current_ratio")
    const char* unit = "";  // amount, fraction, times or days
    bool held[3] = {};      // defined: no divisor of it zero, the period held
};

// One line of the two growth report screens.
struct RepGrowLine {
    const char* label;      // as the screen writes it ("" for a blank line)
    int screen;             // 0 capitalization, 1 profitability
    int row;                // the growth table's row shown, -1 for none
    int form;               // 0 whole, 2 two decimals, '%' percent
    const char* key = "";   // its name in the outputs ("proj_total_debt"); "" for none
    const char* unit = "";  // amount, times or percent
};

struct Report {
    std::string name;                   // the name as given on the command line
    std::string path;                   // the data file read
    int periods = 1;                    // 1..3
    char kind = 'A';                    // 'A' annual, 'M' monthly, 'Q' quarterly (any other letter typed: 'A')
    int mult = 1;                       // annualising factor: 1, 12 or 4
    std::vector<RepLine> lines;         // the three screens in order, rows in screen order
    std::string sint, lint;             // interest rate texts as typed (percent)
    float sintv = 0, lintv = 0;         // their values
    double sintread = 0, lintread = 0;  // their values as read
    // The rate texts as the data file holds them, blanks kept.
    std::string sinttyped, linttyped;
    RepRatio ratios[17];
    std::string growsrc;                 // the growth file read, or "statements"
    float grow[GR_ROWS][5] = {};         // the growth table after the projection
    std::vector<RepGrowLine> growlines;  // the report screens' lines, in order
    std::vector<RepFigure> figures;      // the further analysis, in figtable()'s order
    Facts facts;                         // whose figures, in what, and the periods' labels
};

// Period t's heading: the label of the file of facts, else the screens'.
std::string periodhead(const Report& r, int t);
// What change slot compares: "Present Year vs Year 2", or by the labels.
std::string changehead(const Report& r, int slot);
// The report's title from its facts: "Acme Ltd (EUR, in thousands)", or ""
// when the data file has no file of facts or it names none of them.
std::string factshead(const Report& r);

// Reads one financial data file and computes everything its screens would
// show. name: the four-character name as typed in the program ("acme" reads
// ACME61) or a path to an existing data file; gname: the growth file's
// four-character name or path for the projection's inputs, or nullptr to take them
// from the statements. False with a one-line reason (naming the file) when
// a file cannot be read as a data file; the program's data are reset
// first either way. The file of facts beside the data file (facts.h) is
// read too; one that does not read fails the report. Nothing is written.
bool buildreport(const char* name, const char* gname, Report& out, std::string& why);
// The same from a data file's value (read, or periods put together): the
// rest of buildreport. out.name and out.path are the caller's.
bool reportdata(const FinData& fin, const char* gname, Report& out, std::string& why);
// The line or total of a built report with that key ("cash", "totalas").
const RepLine& repline(const Report& r, const char* key);
// Reads one data file, statements or growth, into the program's data with
// the program's readers; name as for buildreport. shown: the file as named
// in messages. False with a one-line reason.
bool readfile(const char* name, bool growth, std::string& shown, std::string& why);
// The file that a name given to the commands reads: a name of at most four
// characters without a '/' is typed into the name field and made a data
// file's name by the program (this changes its file name globals);
// anything else is a path to any file.
std::string inputpath(const char* name, bool growth);

// Appends s to out as one CSV text cell (RFC 4180): quoted when it holds a
// comma, a quote or a line end. One that a spreadsheet would take as a
// formula (starting with =, +, -, @, a tab or a CR) gets a leading
// apostrophe inside the quotes, so that it is read as the text it is.
// Every CSV writer's text cells go through it.
void csvcell(std::string& out, std::string_view s);

// The writers, one report at a time, so that a long run keeps one report
// in memory: begin, then one per report (index from 0), then end. Each
// step returns 0, or -1 when a write failed.
struct RepStream {
    int (*begin)(FILE* out);
    int (*one)(const Report& rep, int index, FILE* out);
    int (*end)(FILE* out, int count);
};
extern const RepStream textstream, csvstream, jsonstream, htmlstream;

// ------------------------------------------------------------ page and workbook

// htmlstream writes the reports as one self-contained HTML page: styles
// inline, charts as inline SVG, no script and nothing fetched when it is
// viewed; a step returns -1 when writing to out failed or the date of the
// run is refused (rundate). Each report is written as it comes; only the
// first is held until the second, since the page's title names a report
// that stands alone.

// The page's date of the run, "YYYY-MM-DD": from SOURCE_DATE_EPOCH (in
// UTC) when it is set and not empty, else today (local time). False, with a
// one-line reason, when the variable is set to anything but whole seconds
// since 1970-01-01 00:00 UTC, as `date +%s` writes them, up to the end of
// the year 9999.
bool rundate(std::string& date, std::string& why);

// xlsxstream writes the reports as one workbook to out (built in a private
// temporary file first, so out may be a pipe or a device). Totals, ratios
// and the projection are formulas over the typed figures, each with the
// program's own figure as its cached result. Up to eight reports get three
// sheets each, laid out as the screens; more share three tables
// (Statements, Ratios, Growth) of one row per report and period (year). Its
// end, which comes after a failed step too, returns -1 when the workbook
// could not be built or written, and 0 for a count of 0, which writes
// nothing. The stream holds at most eight reports, and the library writes
// each row out as it goes.
extern const RepStream xlsxstream;
// xlsxstream from the workbook module, loaded by begin; each step returns
// -1 (begin with a message) when the module cannot be loaded.
extern const RepStream xlsxmodstream;
// Loads the workbook module; false, with one line on standard error saying
// why, when it cannot be loaded.
bool xlsxready();
// Why the module's last workbook could not be built ("" when it gives no
// reason, or a write of the output failed).
std::string xlsxmodwhy();
// Builds a workbook with build(file, tmpdir) in a private temporary file
// (tmpdir for the library's own) and copies it whole to out. Returns 0, or
// -1.
int xlsxvia(const std::function<bool(const char*, char*)>& build, FILE* out);
