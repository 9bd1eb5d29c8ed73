// The reader of a person's figures file: the subset of TOML it needs
// (inline tables of strings), read here so that the commands' program
// need not load the import module and its TOML library for every report.
#include "report/figfile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/report.h"

namespace {

// A cursor over one line of the file. It holds a reference, so the text must outlive it and stay
// unchanged while it is read.
struct Line {
    const std::string& s;
    size_t at = 0;

    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    }
    bool end() {
        blanks();
        return at >= s.size() || s[at] == '#';
    }
    // Moves on only when c is there, so after a failed take the caller can try another character
    // at the same place, as readfigures does with '}' and then ','.
    bool take(char c) {
        blanks();
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    std::string key() {
        blanks();
        size_t from = at;
        while (at < s.size() && (std::isalnum((unsigned char)s[at]) || s[at] == '_' || s[at] == '-')) ++at;
        return s.substr(from, at - from);
    }
    // A basic string with its escapes, or a literal one; false when it
    // does not end on the line.
    bool string(std::string& out) {
        blanks();
        if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return false;
        char q = s[at++];
        out.clear();
        for (; at < s.size(); ++at) {
            char c = s[at];
            if (c == q) return ++at, true;
            if (q == '"' && c == '\\' && at + 1 < s.size()) {
                // Only \n and \t are translated. After any other backslash the next character
                // stands for itself, so \" puts a quote in the text without ending it.
                char e = s[++at];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                out += c;
            }
        }
        return false;
    }
};

}  // namespace

// Figures are appended to out as their lines are read, so after a failure out still holds those
// before the bad line. loadfigures therefore reads into a list of its own.
bool readfigures(const std::string& path, std::vector<OwnFigure>& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = systext(path) + ": cannot be read";
        return false;
    }
    std::string text;
    int n = 0;
    auto fail = [&](const std::string& reason) {
        why = systext(path) + ": line " + std::to_string(n) + ": " + reason;
        return false;
    };
    while (std::getline(in, text)) {
        ++n;
        // The file is opened in binary mode, so a line ended by CR LF still carries its CR here.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Line l{text};
        if (l.end()) continue;
        if (l.take('[')) {
            if (l.key() != "figures" || !l.take(']') || !l.end()) return fail("the only heading is [figures]");
            continue;
        }
        OwnFigure f;
        f.line = n;
        f.key = l.key();
        if (f.key.empty() || !l.take('=') || !l.take('{')) return fail("a figure is: key = { formula = \"...\", ... }");
        // From the second field on, a comma must come first. After a trailing comma, as in { label
        // = "A", }, the field name is empty and the line is refused; an empty {} passes the loop
        // and is refused below for want of a formula.
        for (bool first = true; !l.take('}'); first = false) {
            if (!first && !l.take(',')) return fail(f.key + ": ',' or '}' expected");
            std::string name = l.key(), value;
            if (name.empty() || !l.take('=')) return fail(f.key + ": a field is: name = \"text\"");
            if (!l.string(value)) return fail(f.key + ": " + name + ": a quoted text on the line expected");
            if (name == "label") f.label = value;
            else if (name == "formula") f.formula = value;
            else if (name == "unit") f.unit = value;
            else if (name == "direction") f.direction = value;
            else return fail(f.key + ": unknown field " + name + " (label, formula, unit, direction)");
        }
        if (!l.end()) return fail(f.key + ": text after the figure");
        if (f.formula.empty()) return fail(f.key + ": no formula");
        if (f.unit.empty()) f.unit = "times";
        out.push_back(f);
    }
    return true;
}

namespace {
std::vector<OwnFigure> loaded;
}

bool loadfigures(const char* path, std::string& why) {
    std::string file = path ? path : FIGURES_FILE;
    if (!path && access(FIGURES_FILE, F_OK) != 0) return true;
    std::vector<OwnFigure> own;
    if (!readfigures(file, own, why) || !ownfigures(own, systext(file), why)) return false;
    // Reached only when both the reading and ownfigures succeeded, so a refused file leaves the
    // earlier list as it was. The new list replaces the old one and is not added to it.
    loaded = std::move(own);
    return true;
}

const std::vector<OwnFigure>& loadedfigures() { return loaded; }
