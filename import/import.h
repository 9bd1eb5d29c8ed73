// The import command's parts: the tables it reads, the exact reading of
// figures, and the map from account labels to statement lines.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "report/exits.h"

// Runs `import` on its own arguments (argv[0] is the command's name); an
// exit code, or IMPORT_HELP for --help.
int cmdimport(int argc, char** argv);
// Its options, for --help.
void importhelp(FILE* f);

// ------------------------------------------------------------ tables

struct TCell {
    std::string text;
    bool formula = false;  // a workbook cell whose text is a formula's cached value
    bool number = false;   // a workbook cell stored as a number
};

// A sheet of cells; rows[i] is row i + 1 of the source, cells[j] column j + 1.
struct Table {
    std::vector<std::vector<TCell>> rows;
};

// An RFC 4180 text as a table, its fields separated by delim (',', ';' or
// '\t'; 0: the one its first line holds most, outside quotes, a semicolon
// winning a tie). False with a reason when it is not one.
bool csvtable(const std::string& bytes, Table& t, std::string& why, char delim = 0);

// True when bytes are a zip archive (a workbook).
bool isxlsx(const std::string& bytes);
// The names of a workbook's sheets in order; false with a reason.
bool xlsxsheets(const std::string& bytes, std::vector<std::string>& names, std::string& why);
// One sheet of a workbook by name; false with a reason.
bool xlsxtable(const std::string& bytes, const std::string& sheet, Table& t, std::string& why);

// A cell's column letters ("A", "AB") from its index from 0.
std::string colname(size_t col);

// ------------------------------------------------------------ figures

// A figure held exactly: units times 10^18.
using Fixed = __int128;
constexpr int FIXED_DIGITS = 18;

enum FigRead { FIG_OK, FIG_BAD, FIG_WIDE };
// Reads a figure in the forms exports write: thousands separators, a
// negative in parentheses or with a trailing minus, a currency sign or code
// (ISO 4217) before or after, blanks between digit groups, "" or "-" as 0. comma: a
// decimal comma ("1.234,56"). exponent: a workbook's stored number ("1E-3").
FigRead readfig(const std::string& text, bool comma, bool exponent, Fixed& out);
// What to say after "is not a figure" of a text readfig refused: a
// multiplier or debit mark it does not take, or "".
std::string fighint(const std::string& text);

// The shortest text of at most 8 characters that reads back as v rounded to
// whole units (half away from zero), after dividing by scale; false when
// none fits.
bool wholefig(Fixed v, long long scale, std::string& out);
// The same rounded to d decimals (d 0: as wholefig), trailing zeros
// dropped; and the most decimals, up to 18, at which v / scale fits in 8
// characters, or -1 when it fits not even whole.
bool decfig(Fixed v, long long scale, int d, std::string& out);
int fitdecimals(Fixed v, long long scale);
// The shortest text of at most 8 characters that reads back as v itself
// (16777217, 3e8); false when none fits.
bool doublefig(double v, std::string& out);
// The shortest text of at most 8 characters that reads back as the single-
// precision value of v / scale (an infinity as a number beyond the range);
// false when none fits.
bool floatfig(long double v, std::string& out);
long double fixedld(Fixed v);
// v / scale in decimal, exactly, for messages.
std::string fixedtext(Fixed v, long long scale);

// ------------------------------------------------------------ map

struct Pattern {
    std::string section;  // "" matches any section
    std::string label;    // lower case, '*' any run
    int sign;             // 1, or -1 for a leading '-'
    int line;             // 0..26, or -1 for ignore; of a total row, TOTREF + tottab's index too
    std::string text;     // as the map writes it
};

struct Map {
    std::string path;
    std::vector<Pattern> pats;
    std::vector<Pattern> totals;       // rows that give a line's or total's figure, to check the import by
    std::vector<Pattern> changes;      // balance-sheet rows whose change over a period makes a line too
    std::vector<std::string> periods;  // the columns to take when --periods names none
};

// Reads a map: a path, or the name of a shipped map. False with a reason.
bool readmap(const std::string& named, Map& m, std::string& why);
// The patterns matching a row's label under its section heading.
void matching(const Map& m, const std::string& section, const std::string& label, std::vector<const Pattern*>& out);
// The same among the map's total rows, and among its rows of changes.
void totalmatching(const Map& m, const std::string& section, const std::string& label,
                   std::vector<const Pattern*>& out);
void changematching(const Map& m, const std::string& section, const std::string& label,
                    std::vector<const Pattern*>& out);
// Case-insensitive match with '*' for any run of characters.
bool globmatch(const char* pat, const char* text);
// The line of a key of the JSON report ("cash"), or -1.
int linekey(const std::string& key);
// A line's readable name: its label in lower case, words joined by '_'
// ("interest_and_other_income" for deprec).
std::string linename(int k);
// The line a map's key names, by its key or its readable name, or -1.
int mapline(const std::string& key);
// A total's readable name ("total_assets" for totalas).
std::string totalname(int i);
// The line, or TOTREF + the total's index, that a key of a map's [totals]
// names by its key or readable name, or -1.
int maptotal(const std::string& key);
