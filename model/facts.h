// What a data file's figures are: whose, in which currency and unit, and
// what the source called each period. They live in a small TOML file beside
// the data file, "<data file>.toml" (ACME61.toml), that a person may edit,
// since the data file's layout is the one the screens and older files
// keep. Only the reports read it; the screens never do.
//
//     company = "Acme Ltd"
//     currency = "EUR"
//     scale = 1000
//     period_labels = ["2025", "2024"]
//
// Every key may be left out; any other key, or anything else TOML can say,
// is refused.
#pragma once
#include <string>
#include <vector>

struct Facts {
    bool known = false;  // a file of facts was read
    std::string company, currency;
    long long scale = 1;                     // the figures are in units of this
    std::vector<std::string> period_labels;  // present year first; at most three
};

// The name of the file of facts of a data file (a path: its directory kept).
std::string factspath(const std::string& datafile);

// Reads the file of facts at path. True when it was read, or when there is
// none (f.known false); false with a one-line reason (naming the file and
// the line) when it exists and does not read.
bool factsread(const std::string& path, Facts& f, std::string& why);

// The same for the text of one; f.known is left false.
bool factsparse(const std::string& text, Facts& f, std::string& why);

// The text of a file of facts, as factsread reads it back.
std::string factstext(const Facts& f);

// Writes text as the file of facts at path, whole or not at all (replace.h);
// false with the system's reason.
bool factswrite(const std::string& path, const std::string& text, std::string& why);

// The unit of figures in units of scale: "" for 1, "in thousands", "in
// millions", "in billions", else "in units of N".
std::string scaleunit(long long scale);
