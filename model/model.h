// The model both programs share: the program-wide financial data and the
// growth table, their data files' names and readers, and the one
// computation with the tables of labels and places that show it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

// ------------------------------------------------------------ data model

struct LineItem {
    char t[3][10];  // typed text per period: 0 present year, 1 year 2, 2 year 3
};

struct YearTotals {
    float v[3];
};

// The 27 statement lines, in the data file's order.
extern LineItem cash, marksec, accrec, doubtacc, inventory, prepaidex, other, proppleq, accdep, invsub, notes,
    accountpay, accrued, liother, longdebt, othlong, commonst, retained, grossale, goodcost, operate, deprec, intexpen,
    inctax, divcash, curldeb, otherex;

// The 13 computed totals.
extern YearTotals netaccrec, totcuras, netprop, totnoncur, totalas, totalculi, totstockeq, totliabeq, margross,
    beforein, earnbef, earnaft, ernafdiv;

extern char re[3];
extern char report[3];
extern int rep;
extern int mult;
extern char sint[10];
extern char lint[10];
extern char inorf[3];
extern char nodat[3];
extern char fnamee[8];
extern char repeater[3];
extern char redoit[2];

// File names (file names and delimited fields).
extern char gnamee[8];
extern char strg1[10];
extern char strg2[10];
extern char vfile[10];
extern char gfile[10];
extern FILE* sfile;
extern FILE* lfile;

// The rows of the growth table, each described in growrow.
enum GrowRow {
    GR_REINVESTED,
    GR_EQUITY,
    GR_NEW_DEBT,
    GR_CUR_LIAB,
    GR_SHORT_DEBT,
    GR_SHORT_RATE,
    GR_LONG_DEBT,
    GR_LONG_RATE,
    GR_TOTAL_DEBT,
    GR_DEBT_EQUITY,
    GR_ASSETS,
    GR_GROSS_PROFIT,
    GR_RETURN_ASSETS,
    GR_INTEREST,
    GR_PRETAX,
    GR_TAX_RATE,
    GR_TAX,
    GR_AFTER_TAX,
    GR_PAYOUT,
    GR_DIVIDENDS,
    GR_RETAINED,
    GR_RETURN_EQUITY,
    GR_GROWTH_RATE,
    GR_NEW_EQUITY,
    GR_USED,  // the number of rows in use; the others stay 0
    GR_ROWS = 26,
};

// The growth table: GR_ROWS rows by 5 years (column 0 the present year).
extern float grow[GR_ROWS][5];

// Where a growth row's figures come from.
enum GrowInput : unsigned char {
    GROW_COMPUTED,   // the projection (or a fixed 0)
    GROW_EACH_YEAR,  // an input of every year; Year1's is carried over to the years after it
    GROW_YEAR1,      // an input of Year1 only, from the statements or the growth file
};
// A row of the growth table: its name in the projection's formulas; its key
// in the outputs, stable as scripts and the importer read the outputs by
// them and none the same as a statement line's ("" for the row no output
// shows); where its figures come from, with its place among the growth
// file's rows of that input; and whether it rests in percent between runs
// (8 is 8 %), the projection working with it as a fraction.
struct GrowDef {
    int row;
    const char* name;
    const char* key;
    GrowInput input;
    int place;
    bool percent;
};
// clang-format off
inline constexpr GrowDef growrow[GR_USED] = {
    // The earnings reinvested in the year before.
    {GR_REINVESTED,    "reinvested",   "proj_reinvested_equity",   GROW_COMPUTED,  0, false},
    {GR_EQUITY,        "equity",       "proj_total_equity",        GROW_YEAR1,     0, false},  // total equity
    {GR_NEW_DEBT,      "newdebt",      "proj_new_debt",            GROW_COMPUTED,  0, false},  // affordable new debt
    {GR_CUR_LIAB,      "curliab",      "proj_current_liabilities", GROW_YEAR1,     1, false},
    {GR_SHORT_DEBT,    "shortdebt",    "proj_short_term_debt",     GROW_EACH_YEAR, 1, false},
    {GR_SHORT_RATE,    "shortrate",    "proj_short_term_rate",     GROW_EACH_YEAR, 2, true},   // its interest rate
    {GR_LONG_DEBT,     "longdebt",     "proj_long_term_debt",      GROW_EACH_YEAR, 3, false},
    {GR_LONG_RATE,     "longrate",     "proj_long_term_rate",      GROW_EACH_YEAR, 4, true},   // its interest rate
    {GR_TOTAL_DEBT,    "totaldebt",    "proj_total_debt",          GROW_COMPUTED,  0, false},
    {GR_DEBT_EQUITY,   "debtequity",   "proj_debt_equity",         GROW_COMPUTED,  0, false},
    {GR_ASSETS,        "assets",       "proj_total_assets",        GROW_COMPUTED,  0, false},
    {GR_GROSS_PROFIT,  "grossprofit",  "proj_gross_profit",        GROW_YEAR1,     2, false},  // before interest, taxes
    {GR_RETURN_ASSETS, "returnassets", "proj_return_on_assets",    GROW_COMPUTED,  0, true},
    {GR_INTEREST,      "interest",     "proj_interest_expense",    GROW_COMPUTED,  0, false},
    {GR_PRETAX,        "pretax",       "",                         GROW_COMPUTED,  0, false},  // profit before taxes
    {GR_TAX_RATE,      "taxrate",      "proj_tax_rate",            GROW_COMPUTED,  0, true},
    {GR_TAX,           "tax",          "proj_tax_expense",         GROW_YEAR1,     3, false},
    {GR_AFTER_TAX,     "aftertax",     "proj_profit_after_tax",    GROW_COMPUTED,  0, false},
    {GR_PAYOUT,        "payout",       "proj_dividend_payout",     GROW_COMPUTED,  0, true},
    {GR_DIVIDENDS,     "dividends",    "proj_dividends_paid",      GROW_YEAR1,     4, false},
    {GR_RETAINED,      "retained",     "proj_earnings_reinvested", GROW_COMPUTED,  0, false},  // earnings reinvested
    {GR_RETURN_EQUITY, "returnequity", "proj_return_on_equity",    GROW_COMPUTED,  0, true},   // net return on equity
    {GR_GROWTH_RATE,   "growthrate",   "proj_growth_rate",         GROW_COMPUTED,  0, true},   // sustainable growth
    {GR_NEW_EQUITY,    "newequity",    "proj_new_equity",          GROW_EACH_YEAR, 0, false},
};
// clang-format on
constexpr bool growinorder() {
    for (int r = 0; r < GR_USED; ++r)
        if (growrow[r].row != r) return false;
    return true;
}
static_assert(growinorder(), "growrow holds the rows in GrowRow order");
// The rows of an input in the growth file's order.
constexpr std::array<int, 5> growinputs(GrowInput input) {
    std::array<int, 5> rows{};
    int n = 0;
    for (int place = 0; place < 5; ++place)
        for (const GrowDef& d : growrow)
            if (d.input == input && d.place == place) rows[(size_t)n++] = d.row;
    return n == 5 ? rows : std::array<int, 5>{};
}
// The rows the growth file holds, in its order: five years of each yearly
// row, then the present year of each present-year row.
inline constexpr std::array<int, 5> GROW_YEARLY = growinputs(GROW_EACH_YEAR);
inline constexpr std::array<int, 5> GROW_PRESENT = growinputs(GROW_YEAR1);
static_assert(GROW_YEARLY[0] != GROW_YEARLY[1] && GROW_PRESENT[0] != GROW_PRESENT[1],
              "five rows of each input, each in its own place");
inline constexpr bool grow_percent(int row) { return row >= 0 && row < GR_USED && growrow[row].percent; }
extern char slcdata[3];
extern char inyrs[3];
extern char ingin[9];

// The one amount conversion: decimal, locale-independent, "no number" is 0.
double amount(const char* text);
// The same, with *end set to where the reading stopped (text itself when
// the text holds no number).
double amountat(const char* text, const char** end);
// Number helpers that need no maths library (the program loads none):
// printf's exponent without its plus sign and leading zeros ("1e+05" ->
// "1e5"), so that a digit more fits; the nearest whole number, ties to
// even, as nearbyint gives it; 10 to the power k as pow gives it.
void tightexp(char* s);
double roundhalf(double v);
double tenpow(int k);
// Extended precision is long double, in which the totals, the ratios, the
// projection and every formula of the table are computed: the results rest
// on the x87's 80-bit type. With a 64-bit long double (a double) a few
// figures differ in their last digit, about one CSV line in 25,000.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the figures are computed in the 80-bit extended long double; this platform's differs");
// Rounds an extended-precision sum once to single precision; a value beyond
// the single-precision range becomes an infinity of its sign.
float tofloat(long double v);
// The number of periods a text announces (its whole number, held to 1..3):
// the one rule of the assets screen and of the data file's writer and reader.
int repof(const char* text);
// The 27 statement lines in the data file's order.
extern LineItem* const fileorder[27];

// The first of rels (paths relative to this program's directory, such as
// "/korvanta-cli") that is an executable file, or "". Not a program: a
// file that is there (a module is installed without the execute bit, and
// one that cannot be read is the loader's to refuse, with its reason).
std::string beside_self(std::initializer_list<const char*> rels, bool program = true);

// Every program-wide variable to its initial value (run once before main;
// again by the reports and the tests between files).
void app_reset();

// The periods in use (rep held to 0..3).
int periods();
// The present year of each yearly row carried over to years 2 to 5.
int yrmult();

// File names and fields.
int strup(char* string);
int appndstr(const char* string1, char* string2);
char* strfld(const char* from_rec, int fld_num, char* to_str);
int filenam();
int cfilenam();
// False for a name the file system must not be given: empty, or holding
// '/', a backslash, a control byte or a byte above 127.
bool fileok(const char* name);

// The data file readers.
int opneeds();
int gopneeds();
// The readers for a file named by any path, as the commands name them; a
// file of the other kind is refused. nullptr when the file held data (nodat
// "Y"), else why not (nodat "N", nothing changed).
const char* opneedsat(const char* path);
const char* gopneedsat(const char* path);

// The data file writers, showing nothing: 0 when the file is saved, else
// the error number the screens' save shows (350.. or 360..) with its
// message in *why; and the title lines they write.
int finwrite(const char** why);
// finwrite for a file that must not exist: FIN_EXISTS ("File exists") when one
// does, however close the runs that race for its name.
constexpr int FIN_EXISTS = 356;
int finwritenew(const char** why);
int growwrite(const char** why);
int header(const char* hname);
int gheader(const char* hname);
// The data line each writer writes, from the program's data (room: at
// least FIN_LINE, GROW_LINE).
// 2 + 81 texts of up to 9 characters + 2 rates, each with its '|', and CR LF.
constexpr size_t FIN_LINE = 1024;
// 30 numbers; "%8.0f" of a float takes at most 48 characters.
constexpr size_t GROW_LINE = 30 * 50 + 3;
void finline(char* line, size_t room);
void growline(char* line, size_t room);

// ------------------------------------------------------------ computations
// One set of computations and tables for the screens and the reports.

// The set-up's kind of period. The program treats a letter other than M or
// Q (either case) as annual: kindof gives 'A', 'M' or 'Q' for any letter;
// kindfactor the annualising factor (M 12, Q 4, else 1); kindname
// "monthly", "quarterly" or "annual".
char kindof(char letter);
int kindfactor(char kind);
const char* kindname(char kind);
// Takes the set-up as the assets screen does: report's letter upper-cased
// in place, mult from it and rep from re.
void takesetup();
// The periods' column headings of the statement and ratio screens, and the
// screen column each starts at.
extern const char* const periodname[3];
extern const int periodcol[3];

// A term of a total: a statement line (ref 0..26, the data file's order) or
// an earlier total (ref TOTREF + index in tottab), added (sign 1) or
// subtracted (sign -1).
constexpr int TOTREF = 100;
struct TotTerm {
    int ref;
    int sign;
};
// A total as the statement screens show it: its label, where it stands,
// and its terms summed left to right.
struct TotDef {
    const char* name;  // the program's name of the total
    const char* label;
    YearTotals* v;
    int screen;  // 0 assets, 1 liabilities and equity, 2 income statement
    int row;     // inside the screen's window
    int col;     // of the label
    int nterms;
    TotTerm terms[6];
};
extern const TotDef tottab[13];
// A term's value for period t, as the total's sum takes it.
long double termval(const TotTerm& term, int t);
// Computes one total (an element of tottab) for the periods in use.
void comptot(YearTotals& yt);
// Computes all 13 totals in order for the periods in use.
void alltot();

// A typed figure held exactly: units times 10^18.
using Exact = __int128;
// The exact value of what amountat reads of text (0 where it reads none);
// false when it is finer than 10^-18 or beyond what Exact holds.
bool exactamount(const char* text, Exact& out);
// tottab[i] for period t summed exactly from the typed texts; false when a
// figure or the sum is not held exactly.
bool exacttotal(int i, int t, Exact& out);
// v in decimal, its trailing zeros dropped ("1234.5").
std::string exacttext(Exact v);
// Whether period t balances: TOTAL ASSETS against TOTAL LIABILITIES AND
// EQUITY summed exactly from the typed figures, in decimal (the
// single-precision totals where a figure is beyond exact).
struct Balance {
    bool balanced;
    std::string assets, liabeq, diff;
};
Balance balance(int t);

// The statement lines' labels and places, in the data file's order (each
// label at column 3, its fields at 47, 58 and 69).
struct StmtLine {
    const char* name;  // the program's name of the line
    const char* label;
    int screen;
    int row;
};
extern const StmtLine stmtline[27];
// The screens' headings and the rate labels, which stand beside no line.
struct StmtHead {
    int screen;
    int row;
    int col;
    const char* text;
};
extern const StmtHead stmthead[6];
// The statement windows' titles.
extern const char* const screenname[3];

// The screens' columns: a statement line's field or total in period t, the
// interest rates' fields, a ratio in period t, a growth figure in year c.
constexpr int stmtcol(int t) { return 47 + 11 * t; }
constexpr int ratecol = 58;
constexpr int ratcol(int t) { return 47 + 10 * t; }
constexpr int grcol(int c) { return 25 + 10 * c; }

// The ratio table of the periods in use (the rest 0).
void calcrat(float ratio[17][3]);
// Ratio k's label and the row of the ratio screen it stands on.
extern const char* const ratlabel[17];
extern const int ratrow[17];
// The ratio screen's section headings with their rows.
struct RatHead {
    int row;
    const char* text;
};
extern const RatHead rathead[4];
// Ratio k is shown as a whole number (else with two decimals).
bool ratwhole(int k);
// The heading ratio k stands under.
const char* ratgroup(int k);

// The growth inputs from the present-year statements (rates from sint and
// lint, income figures annualised by mult).
void fromfin();
// Stores the value of the growth input field for row r, year c as the
// input screen does (rates typed in percent are held as fractions).
void growstore(int r, int c, long double v);
// The table as the input screen leaves it when every field, filled from
// the table (a saved file), is passed without a change.
void growfill();
// The growth report's 41 label texts (19 per screen, 3 unused) and, per
// screen line, the table row shown (-1 none) and its form: 0 whole,
// 2 two decimals, '%' percent.
extern const char* const glabel[41];
struct GLine {
    int row;
    int form;
};
extern const GLine grline[2][19];
extern const char* const gheading[2];
// The growth report screens' names, the first word of their headings.
extern const char* const gscreenname[2];

// The growth projection over the five years.
int grproj();
