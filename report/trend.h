// One company over every period it has: its data file's periods and its
// history (model/history.h), or several data files of it merged by their
// periods' labels, each period computed by the same computation as the
// report, with growth rates and a trailing twelve months.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "model/history.h"

struct Report;

// A company's periods, oldest first, labels unique.
struct Company {
    std::string name;                 // as named on the command line (the first, merged)
    std::string path;                 // the data file read (the first, merged)
    std::vector<std::string> inputs;  // every file read
    char kind = 'A';                  // the data files' kind of period
    std::string sint, lint;           // the rates as the data file holds them
    std::vector<HistPeriod> periods;  // oldest first
    std::string present;              // the label of the newest data file's present year
};

// Reads a data file (name as the report takes it) and its history into c.
// False with a one-line reason: a file that does not read, a history whose
// period gives other figures than the data file's period of that label.
bool loadcompany(const char* name, Company& c, std::string& why);
// Merges more into c by the periods' labels; false, c unchanged, when one
// period has other figures in the two, naming the period and the first
// line that differs, or when their kinds of period differ.
bool mergecompany(Company& c, const Company& more, std::string& why);

// One figure over the periods (then the TTM column, when there is one);
// NaN where undefined.
struct TrendRow {
    std::string key, label, group;
    const char* unit = "amount";
    int ratio = -1;                        // a ratio: its index; else -1
    int def = -1;                          // a further figure: its index in figtable(); else -1
    std::vector<float> v;                  // per column
    std::vector<float> change;             // amounts: from the period before, per period (NaN first)
    float cagr = 0, cagr3 = 0, cagr5 = 0;  // amounts: NaN where not defined
    bool amount() const { return std::string(unit) == "amount"; }
};

struct Trend {
    std::string name, path;
    char kind = 'A';
    std::vector<std::string> labels;  // the periods' labels, then "TTM" when ttm
    int periods = 0;                  // the periods (columns but the TTM)
    int present = -1;                 // the column of the data file's present year
    bool ttm = false;
    std::vector<TrendRow> rows;  // lines and totals in the screens' order, ratios, further figures
};

// Computes the trend of c (the program's data are the working space).
void buildtrend(const Company& c, Trend& out);

// The report of the period of c with that label, as the present year with
// the two before it behind; false when c has no such period.
bool periodreport(const Company& c, const std::string& label, Report& r);

// Compound annual growth from v[from] to v[to] over years; NaN where either
// is zero or not finite, they differ in sign, from < 0 or years <= 0.
float cagrof(const std::vector<float>& v, int from, int to, double years);

// The trend's writers, one company at a time: begin, one, end. Each returns
// 0, or -1 when a write failed.
struct TrendStream {
    int (*begin)(FILE* out);
    int (*one)(const Trend& t, int index, FILE* out);
    int (*end)(FILE* out, int count);
};
extern const TrendStream trendtext, trendcsv, trendjson;
// A self-contained HTML page: a line chart per figure over the periods.
extern const TrendStream trendhtml;

// The most companies a workbook holds, a sheet each.
constexpr size_t TRENDBOOK_MOST = 100;
// A workbook of the trends: a sheet per company, a row per figure, a column
// per period (the TTM column is not in it); every total, ratio, further
// figure, change and CAGR a formula over the statement cells. 0, or -1. The
// second is the same through the workbook module, loaded when it is called.
int trendxlsx(const std::vector<Trend>& ts, FILE* out);
int trendxlsxmod(const std::vector<Trend>& ts, FILE* out);
