// Peers side by side: one period of many data files, a row per ratio and
// further figure, with the median, the quartiles and each file's rank.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// One row of the comparison: a ratio (ratio >= 0) or a further figure.
struct PeerRow {
    int ratio;  // 0..16, or -1
    int fig;    // index in figtable(), or -1
    std::string key, label, unit;
    bool zone;      // shown by name, no statistics
    int direction;  // +1 higher is better, -1 lower is better, 0 neither
};

// The figures of every file for one period; only the figures are kept, so
// that a run over many files holds no report but the one being read.
struct Peers {
    int period = 0;     // 0 present year, 1 year 2, 2 year 3
    std::string label;  // else: the period of this label in each file or its history
    std::vector<PeerRow> rows;
    std::vector<std::string> names;  // each file as it was read
    std::vector<bool> has;           // the file holds the period
    std::vector<float> v;            // names.size() x rows.size(), NaN undefined
    float at(size_t file, size_t row) const { return v[file * rows.size() + row]; }
    // Each file's company from its file of facts, or "".
    std::vector<std::string> companies;
};

// The head of file f's columns: its company, else the fallback (the file).
inline std::string peerhead(const Peers& p, size_t f, const std::string& fallback) {
    return f < p.companies.size() && !p.companies[f].empty() ? p.companies[f] : fallback;
}

// The statistics of one row over the files whose figure is defined.
struct PeerStats {
    int count = 0;
    double median = 0, lower = 0, upper = 0;  // the quartiles as a spreadsheet's QUARTILE gives them
    // Per file: 1 the best (the largest for a figure without a direction),
    // ties alike; 0 none.
    std::vector<int> rank;
};
PeerStats peerstats(const Peers& p, size_t row);

// The files NAME stands for: a directory gives its statements files, a
// pattern the statements files it matches (sorted), anything else itself.
// False with a reason when a directory cannot be read.
bool peernames(const char* name, std::vector<std::string>& out, std::string& why);

// Reads one file into the comparison; false with a reason.
bool peeradd(Peers& p, const char* name, std::string& why);
// The rows, set up once before the first peeradd; with a label (not
// empty), each file's period of that label.
void peerlabel(Peers& p, const std::string& label);
// The rows, set up once before the first peeradd.
void peerstart(Peers& p, int period);

// The workbook has a column per file up to PEERBOOK_COLUMNS files: a
// sheet's columns would hold 8,189, but its notes on empty cells take the
// library time that grows with the square of the files (38 s for 8,189).
// More files have a row each, up to a sheet's rows less the head, a blank
// row and the statistics.
constexpr size_t PEERBOOK_COLUMNS = 1000;
constexpr size_t PEERBOOK_MOST = 1048570;

// The writers; 0, or -1 when a write failed. xlsx needs a seekable file.
int peertext(const Peers& p, FILE* out);
int peercsv(const Peers& p, FILE* out);
int peerjson(const Peers& p, FILE* out);
int peerhtml(const Peers& p, FILE* out);
// The workbook has a row per figure and a column per file, or, for more
// files (or when rows is set), a row per file.
int peerxlsx(const Peers& p, FILE* out, bool rows = false);
// The same through the workbook module, loaded when it is called.
int peerxlsxmod(const Peers& p, FILE* out);
// How a row ranks, as the outputs say it: "1 = highest (best)", "1 = lowest
// (best)" or "1 = largest"; "" for a zone, which has no ranks.
const char* rankorder(const PeerRow& r);
// The period's heading ("Present Year").
const char* periodtitle(const Peers& p);
