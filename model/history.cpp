// The history file beside a data file: its reader and its writer.
#include "model/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/model.h"

namespace {

// Far above 50 years of months; a larger file is not a history.
constexpr long HIST_MOST = 8L << 20;

// The index is the data file's period, 0 the present one. Reader and writer share these keys, so a
// changed word no longer matches files already written.
const char* const labelkey[3] = {"present", "year2", "year3"};

// Drops a carriage return at the end too, so files with CRLF line ends read. For a lone "\r", a is
// 0 and b is npos, and the length b - a + 1 wraps to 0, an empty line.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The index returned is also the line's place in HistPeriod::t. Names match exactly, case
// included.
int linenum(const std::string& name) {
    for (int k = 0; k < 27; ++k)
        if (name == stmtline[k].name) return k;
    return -1;
}

}  // namespace

std::string histpath(const std::string& datapath) { return datapath + ".history"; }

bool histlabelok(const std::string& label) {
    if (label.empty() || label.front() == ' ' || label.back() == ' ') return false;
    // Unsigned, so that bytes from 128 up, as in UTF-8 labels, pass and are not taken as negative.
    for (unsigned char c : label)
        if (c < 32 || c == 127 || c == ']') return false;
    return true;
}

// Nine bytes and the terminator just fill a text of HistPeriod; histread relies on this check
// before its strcpy.
bool histtextok(const char* text) {
    if (std::strlen(text) > 9) return false;
    for (const char* p = text; *p; ++p)
        if ((unsigned char)*p < 32 || *p == 127) return false;
    return true;
}

// Lines before the first [LABEL] name the data file's periods; after it each one belongs to the
// latest heading. A period's label may come once, and so may a statement line within its period.
bool histread(const std::string& path, History& h, std::string& why) {
    h = History{};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return true;
        why = path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char buf[65536];
    // The loop stops once the limit is passed, so at most one buffer beyond it is held in memory
    // before the file is refused.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && (long)bytes.size() <= HIST_MOST) bytes.append(buf, n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        why = path + ": cannot be read";
        return false;
    }
    if ((long)bytes.size() > HIST_MOST) {
        why = path + ": over 8 MB; not a history";
        return false;
    }
    // Empties h as well, so the caller is never left with half a history.
    auto fail = [&](int line, const std::string& what) {
        why = path + ": line " + std::to_string(line) + ": " + what;
        h = History{};
        return false;
    };
    int lineno = 0;
    // The statement lines already seen in the current period; cleared at every heading.
    bool given[27] = {};
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        // A last line without a newline ends at the end of the bytes; at then lies one past it and
        // the loop stops.
        if (end == std::string::npos) end = bytes.size();
        std::string line = trim(bytes.substr(at, end - at));
        at = end + 1;
        ++lineno;
        if (line.empty() || line[0] == '#') continue;
        // The C string calls below would stop at a NUL and silently cut the text short.
        if (line.find('\0') != std::string::npos) return fail(lineno, "a NUL byte; not a history");
        if (line[0] == '[') {
            // A line of "[" alone fails here too, so the substr below has both brackets to take
            // off.
            if (line.back() != ']') return fail(lineno, "a period's heading is [LABEL]");
            std::string label = line.substr(1, line.size() - 2);
            if (!histlabelok(label)) return fail(lineno, "\"" + label + "\" is not a period's label");
            if (histfind(h, label)) return fail(lineno, "period \"" + label + "\" twice");
            h.periods.push_back(HistPeriod{label});
            for (auto& t : h.periods.back().t) std::strcpy(t, "0");
            std::memset(given, 0, sizeof given);
            continue;
        }
        // Splits at the first '=', so a label or text may itself hold one.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail(lineno, "neither [LABEL] nor NAME = TEXT");
        std::string key = trim(line.substr(0, eq)), text = trim(line.substr(eq + 1));
        if (h.periods.empty()) {
            int k = 0;
            while (k < 3 && key != labelkey[k]) ++k;
            if (k == 3) return fail(lineno, "\"" + key + "\" before the first period (present, year2 or year3)");
            if (!histlabelok(text)) return fail(lineno, "\"" + text + "\" is not a period's label");
            h.labels[k] = text;
            continue;
        }
        int k = linenum(key);
        if (k < 0) return fail(lineno, "\"" + key + "\" is no statement line");
        if (given[k]) return fail(lineno, key + " twice in period \"" + h.periods.back().label + "\"");
        if (!histtextok(text.c_str())) return fail(lineno, key + ": \"" + text + "\" is longer than 9 characters");
        given[k] = true;
        std::strcpy(h.periods.back().t[k], text.c_str());
    }
    return true;
}

std::string histbytes(const History& h) {
    std::string out = "# KORVANTA history: the periods before the data file's, oldest first\n";
    for (int k = 0; k < 3; ++k)
        if (!h.labels[k].empty()) out += std::string(labelkey[k]) + " = " + h.labels[k] + "\n";
    for (const HistPeriod& p : h.periods) {
        out += "\n[" + p.label + "]\n";
        for (int k = 0; k < 27; ++k) {
            std::string t = p.t[k];
            // For a text of blanks only, npos + 1 is 0 and the whole text is erased; it is then
            // written as "0", as an empty one is.
            t.erase(t.find_last_not_of(' ') + 1);
            size_t a = t.find_first_not_of(' ');
            out += std::string(stmtline[k].name) + " = " + (a == std::string::npos ? "0" : t.substr(a)) + "\n";
        }
    }
    return out;
}

// The periods are checked before anything is created, so a refusal leaves no temporary file. An
// empty history still replaces an existing file, which would otherwise keep its old periods.
bool histbegin(const std::string& path, const History& h, Replacement& r, std::string& why) {
    r = Replacement{};
    struct stat sb;
    bool exists = stat(path.c_str(), &sb) == 0;
    bool empty = h.periods.empty() && h.labels[0].empty() && h.labels[1].empty() && h.labels[2].empty();
    if (empty && !exists) return true;
    for (const HistPeriod& p : h.periods) {
        if (!histlabelok(p.label)) {
            why = path + ": \"" + p.label + "\" is not a period's label";
            return false;
        }
        for (int k = 0; k < 27; ++k)
            if (!histtextok(p.t[k])) {
                why = path + ": period \"" + p.label + "\", " + stmtline[k].name + ": not a text a history holds";
                return false;
            }
    }
    std::string bytes = histbytes(h);
    size_t slash = path.rfind('/');
    // "data/ACME61.history" opens "data" and leaves the base name "ACME61.history"; a slash at 0
    // means the root. Without a slash AT_FDCWD stands for the current directory: it is negative
    // but not -1, so it passes the failure test and is never closed.
    int dir = slash == std::string::npos
                  ? AT_FDCWD
                  : open(slash ? path.substr(0, slash).c_str() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (dir == -1 || !replace_begin(r, dir, base.c_str(), exists ? &sb : nullptr)) {
        why = path + ": " + std::strerror(errno);
        if (dir >= 0) close(dir);
        r = Replacement{};
        return false;
    }
    // write may take fewer bytes than asked, so each round goes on from at. An interrupted call is
    // tried again, and a write of 0 bytes is reported as a full disk.
    for (size_t at = 0; at < bytes.size();) {
        ssize_t w = write(r.fd, bytes.data() + at, bytes.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // The reason is made before histabort, whose calls may change errno.
            why = path + ": " + std::strerror(w < 0 ? errno : ENOSPC);
            histabort(r);
            return false;
        }
        at += (size_t)w;
    }
    return true;
}

namespace {

// Setting dir to -1 makes a second call do nothing.
void dirclose(Replacement& r) {
    if (r.dir >= 0) close(r.dir);
    r.dir = -1;
}

}  // namespace

// With no open file there is nothing to put in place, which counts as success.
bool histcommit(Replacement& r, const std::string& path, std::string& why) {
    if (r.fd < 0) return true;
    bool done = replace_commit(r) == REPLACED;
    // Kept before dirclose, since close may overwrite errno.
    int err = errno;
    dirclose(r);
    if (!done) why = path + ": " + std::strerror(err);
    return done;
}

void histabort(Replacement& r) {
    if (r.fd >= 0) replace_abort(r);
    dirclose(r);
}

std::string datalabel(const Facts& f, const History& h, int t, bool* known) {
    const std::vector<std::string>& l = f.period_labels;
    // An empty label in the facts counts as not given: with {"2024", ""} period 1 takes
    // h.labels[1].
    const std::string& label = (size_t)t < l.size() && !l[(size_t)t].empty() ? l[(size_t)t] : h.labels[t];
    if (known) *known = !label.empty();
    return label.empty() ? periodname[t] : label;
}

// The pointer goes into h.periods and holds only until that vector changes.
const HistPeriod* histfind(const History& h, const std::string& label) {
    for (const HistPeriod& p : h.periods)
        if (p.label == label) return &p;
    return nullptr;
}

// Compares amounts, not texts, and leaves the labels out, so histimport can recognise a period of
// unknown label by its figures.
int histdiff(const HistPeriod& a, const HistPeriod& b) {
    for (int k = 0; k < 27; ++k)
        if (amount(a.t[k]) != amount(b.t[k])) return k;
    return -1;
}

// Works on a copy, so a clash leaves into as it was. Merging 2018, 2019, 2020 into 2019, 2021:
// 2018 waits in pending, 2019 matches and 2018 goes in before it, then 2020 goes in after it,
// giving 2018, 2019, 2020, 2021.
bool histmerge(std::vector<HistPeriod>& into, const std::vector<HistPeriod>& add, bool replace, size_t* clash) {
    std::vector<HistPeriod> out = into;
    std::vector<const HistPeriod*> pending;
    size_t at = 0;
    bool anchored = false;
    for (size_t a = 0; a < add.size(); ++a) {
        const HistPeriod& p = add[a];
        size_t j = 0;
        while (j < out.size() && out[j].label != p.label) ++j;
        if (j == out.size()) {
            // at is the index of the period of add placed last; stepping it first puts p right
            // behind that one.
            if (anchored) out.insert(out.begin() + (long)++at, p);
            else pending.push_back(&p);
            continue;
        }
        if (replace) {
            out[j] = p;
        } else if (histdiff(out[j], p) >= 0) {
            if (clash) *clash = a;
            return false;
        }
        // Each insertion moves the match one place on, and j with it, so the waiting periods keep
        // their order and j ends on the match again.
        for (const HistPeriod* q : pending) out.insert(out.begin() + (long)j++, *q);
        pending.clear();
        at = j;
        anchored = true;
    }
    // Still waiting only when the two lists share no label: all of add then follows into.
    for (const HistPeriod* q : pending) out.push_back(*q);
    into.swap(out);
    return true;
}

namespace {

void putperiod(const HistPeriod& p, int t) {
    for (int k = 0; k < 27; ++k) std::memcpy(fileorder[k]->t[t], p.t[k], 10);
}

HistPeriod takeperiod(const std::string& label, int t) {
    HistPeriod p{label};
    for (int k = 0; k < 27; ++k) std::memcpy(p.t[k], fileorder[k]->t[t], 10);
    return p;
}

}  // namespace

bool histimport(const std::string& datafile, std::vector<std::string>& labels, const std::vector<HistPeriod>& older,
                Replacement& r, size_t* held, std::string& why) {
    const std::string hp = histpath(datafile);
    History h;
    if (!histread(hp, h, why)) return false;
    std::vector<HistPeriod> fresh, old = older;  // oldest first
    // labels runs newest first, so counting down gives fresh oldest first, as histmerge needs.
    for (size_t t = labels.size(); t-- > 0;) fresh.push_back(takeperiod(labels[t], (int)t));
    // Two columns of one heading stay two periods.
    std::vector<std::string> taken;
    // A second "2023" becomes "2023 #2", a third "2023 #3".
    auto unique = [&](HistPeriod& p) {
        std::string label = p.label;
        for (int n = 2; std::find(taken.begin(), taken.end(), p.label) != taken.end(); ++n)
            p.label = label + " #" + std::to_string(n);
        taken.push_back(p.label);
    };
    // Runs from the newest back, and the new periods before the older ones, so the newest column
    // of a heading keeps the plain label.
    for (auto p = fresh.rbegin(); p != fresh.rend(); ++p) unique(*p);
    for (auto p = old.rbegin(); p != old.rend(); ++p) unique(*p);
    // The data file it replaces is read over the program's data, which are
    // put back after.
    LineItem keep[27];
    char keepre[3], keepreport[3], keepsint[10], keeplint[10];
    for (int k = 0; k < 27; ++k) keep[k] = *fileorder[k];
    std::memcpy(keepre, re, 3);
    std::memcpy(keepreport, report, 3);
    std::memcpy(keepsint, sint, 10);
    std::memcpy(keeplint, lint, 10);
    std::vector<HistPeriod> known = std::move(h.periods), unknown;
    std::vector<HistPeriod> was;
    // A file of facts that does not read gives no labels: import replaces it.
    Facts facts;
    std::string ignored;
    if (!factsread(factspath(datafile), facts, ignored)) facts = Facts{};
    if (access(datafile.c_str(), F_OK) == 0 && !opneedsat(datafile.c_str()))
        for (int t = repof(re) - 1; t >= 0; --t) {
            bool labelled = false;
            HistPeriod p = takeperiod(datalabel(facts, h, t, &labelled), t);
            if (labelled) {
                was.push_back(p);
                continue;
            }
            // A period of unknown label goes to the history, unless the new
            // figures hold it already.
            bool again = false;
            // A histdiff below 0 means that no line differs.
            for (const HistPeriod& f : fresh) again = again || histdiff(f, p) < 0;
            if (!again) unknown.push_back(p);
        }
    for (int k = 0; k < 27; ++k) *fileorder[k] = keep[k];
    std::memcpy(re, keepre, 3);
    std::memcpy(report, keepreport, 3);
    std::memcpy(sint, keepsint, 10);
    std::memcpy(lint, keeplint, 10);

    // Each merge overrides the ones before it: the replaced data file's figures beat its
    // history's, the older sources' beat both, and the new figures beat all. With replace set no
    // clash can arise, so the results are not looked at.
    histmerge(known, was, true, nullptr);
    histmerge(known, old, true, nullptr);
    histmerge(known, fresh, true, nullptr);
    // The newest three are the data file's, the rest the history's.
    size_t n = std::min<size_t>(3, known.size());
    labels.clear();
    // known is oldest first, so period t is counted from its end. Of 2019 to 2023, periods 0, 1
    // and 2 are 2023, 2022 and 2021, and the history keeps 2019 and 2020.
    for (size_t t = 0; t < n; ++t) {
        const HistPeriod& p = known[known.size() - 1 - t];
        putperiod(p, (int)t);
        labels.push_back(p.label);
    }
    known.resize(known.size() - n);
    // re holds the number of periods as a one-digit text; n is at most 3, so one digit is enough.
    re[0] = (char)('0' + n);
    re[1] = 0;
    History next;
    // Merging known into unknown, not the other way round, puts the periods of unknown label
    // first, as the oldest, when the two share no label.
    histmerge(unknown, known, true, nullptr);
    next.periods = std::move(unknown);
    *held = next.periods.size();
    // With no older periods and no history file, next stays empty and histbegin creates nothing.
    // An existing file gets the new labels, since its old ones named the periods of the data file
    // being replaced.
    if (!next.periods.empty() || access(hp.c_str(), F_OK) == 0)
        for (size_t t = 0; t < n; ++t) next.labels[t] = labels[t];
    return histbegin(hp, next, r, why);
}
