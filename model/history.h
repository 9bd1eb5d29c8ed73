// A company's history: the periods before its data file's three, kept in a
// file beside the data file ("ACME61" has "ACME61.history"), so that the
// data file keeps the layout the screens read.
//
// The file is plain text a person can read and edit, periods oldest first:
//
//   # comment
//   present = 2024         the labels of the data file's periods, when known
//   year2 = 2023
//   year3 = 2022
//   [2019]                 a period, by its label
//   cash = 1200            a statement line's text, by the line's name
//
// A line a period does not give is "0". Written whole or not at all.
#pragma once
#include <string>
#include <vector>

#include "model/facts.h"
#include "model/replace.h"

struct HistPeriod {
    std::string label;
    char t[27][10] = {};  // the statement lines' texts, in the data file's order
};

struct History {
    std::string labels[3];            // the data file's periods' labels; "" where not known
    std::vector<HistPeriod> periods;  // oldest first, labels unique
};

// The history file of a data file's path.
std::string histpath(const std::string& datapath);

// Reads path into h. A missing file is an empty history. False with a
// one-line reason naming the file and the line for a file that does not read.
bool histread(const std::string& path, History& h, std::string& why);

// A label a history can hold: not empty, no blank at either end, no ']',
// no control byte. The text of a line it can hold: at most 9 bytes, no
// control byte.
bool histlabelok(const std::string& label);
bool histtextok(const char* text);

// The file's bytes for h.
std::string histbytes(const History& h);

// Writes h as path in two steps, so that another file can be written
// between them: begin makes the complete new file under a temporary name
// (nothing when h is empty and no file exists), commit puts it in place,
// abort drops it. False with a one-line reason; the old file then stands.
bool histbegin(const std::string& path, const History& h, Replacement& r, std::string& why);
bool histcommit(Replacement& r, const std::string& path, std::string& why);
void histabort(Replacement& r);

// The label of the data file's period t (0 the present year): its file of
// facts' period_labels, else the history's, else the screens' heading. The
// one place a data file's labels come from; *known is set to whether one of
// the files gave it.
std::string datalabel(const Facts& f, const History& h, int t, bool* known = nullptr);

// Merges add (oldest first) into into by label: a period new to into
// stands after the one before it in add (before the first known one when
// none is). A label in both: replace takes add's; else, when their figures
// differ, false with *clash the index in add and into unchanged.
bool histmerge(std::vector<HistPeriod>& into, const std::vector<HistPeriod>& add, bool replace, size_t* clash);
// The first line whose figures differ in a and b (as read), or -1.
int histdiff(const HistPeriod& a, const HistPeriod& b);

// For import, with the program's data holding the new figures of the
// periods labels names (0 the present year): merges them by label with the
// data file they replace and its history, and older (oldest first) from
// the sources, a period given again taking the newest figures. The newest
// three become the program's data (labels and re say which), the rest the
// history, begun as histbegin begins (the caller commits it once the data
// file is written); *held gets the number of its periods. A period of the
// old data file whose label is not known (no history) goes to the history,
// unless the new figures hold it.
bool histimport(const std::string& datafile, std::vector<std::string>& labels, const std::vector<HistPeriod>& older,
                Replacement& r, size_t* held, std::string& why);

// The period with that label, or nullptr.
const HistPeriod* histfind(const History& h, const std::string& label);
