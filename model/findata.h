// A financial data file as one value: its fields' texts as the file holds
// them, each figure read once into a number kept beside its text. The
// commands read a file into it, the model computes from it and every writer
// reads it; import writes a data file from one.
#pragma once
#include <string>

struct FinData {
    std::string re = "1";     // the first field: the periods announced
    std::string kind = "A";   // the second: the kind of period as typed
    int periods = 1;          // repof(re)
    std::string text[27][3];  // per line (the data file's order) and period, as held
    double num[27][3] = {};   // the same read (amount); periods beyond `periods` 0
    std::string sint, lint;   // the interest rates' texts, as held
    double sintnum = 0, lintnum = 0;
};

// Reads the statements file at path into d. nullptr when it held data, else
// why not (d unchanged); a growth file is refused.
const char* finread(const char* path, FinData& d);
// d's texts and figures into the program's data (the screens' globals),
// set up and totalled as the assets screen leaves them. Only the texts are
// taken: the computation reads them as the screens typed them.
void finuse(const FinData& d);
// The statements file of d's texts under the data file's name `name` (at
// most seven characters: "acme" is ACME61), as the screens' save writes
// it: 0, else the save's error number with *why; fresh: FIN_EXISTS when a
// file is there.
int finsave(const FinData& d, const char* name, bool fresh, const char** why);
// The file a name given to the commands reads: a name of at most four
// characters without a '/' is a data file's four-character name ("acme"
// is ACME61, ACME62 for growth); anything else is a path as it stands.
std::string datafilename(const char* name, bool growth);
