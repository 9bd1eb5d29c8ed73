// The data files' writing, for the screens' saves and the commands alike;
// it shows nothing, each failure is a number and a message.
//
// A save never loses the file it replaces: the file is replaced whole
// (replace.h), once every write, the flush and the close have been checked.
// A symbolic link of the data file's name is replaced by a plain file, and
// what it points to is left alone.
//
// A failure removes the temporary file; nothing is written. The errors are
// listed beside finsav.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/findata.h"
#include "model/model.h"
#include "model/replace.h"
#include "platform/console.h"

namespace {

// Appends text to line (room bytes in all), a '|' written as a blank so
// that the fields of a saved file always read back one for one.
void addfld(char* line, size_t room, const char* text, size_t textroom) {
    size_t n = std::strlen(line);
    for (size_t i = 0; i < textroom && text[i] && n + 2 < room; ++i) line[n++] = text[i] == '|' ? ' ' : text[i];
    if (n + 1 < room) line[n++] = '|';
    line[n] = 0;
}

int save(const char* name, FILE*& handle, int (*title)(const char*), const char* stem, const char* line, int err,
         const char** why, bool fresh = false) {
    con_poll_end();
    if (!name[0]) {
        *why = "No file name given yet";
        return err;
    }
    if (!fileok(name)) {
        *why = "File name not usable";
        return err + 1;
    }
    // Only a plain file is kept as the model of the new one; a link is
    // replaced as a new file would be.
    struct stat old;
    bool keep = lstat(name, &old) == 0 && S_ISREG(old.st_mode);
    if (keep && (!(old.st_mode & S_IWUSR) || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0)) {
        *why = "file is write-protected";
        return err + 5;
    }
    Replacement r;
    if (!replace_begin(r, AT_FDCWD, name, keep ? &old : nullptr)) {
        *why = "Cannot create the file";
        return err + 2;
    }
    int wfd = dup(r.fd);
    handle = wfd < 0 ? nullptr : fdopen(wfd, "wb");
    if (!handle) {
        if (wfd >= 0) close(wfd);
        replace_abort(r);
        *why = "Cannot create the file";
        return err + 2;
    }
    bool ok = title(stem) >= 0;
    ok = ok && std::fputs(line, handle) >= 0;
    ok = ok && std::fflush(handle) == 0;
    ok = std::fclose(handle) == 0 && ok;
    handle = nullptr;
    switch (!ok ? (replace_abort(r), REPLACE_NOWRITE) : fresh ? replace_commit_new(r) : replace_commit(r)) {
    case REPLACED: return 0;
    case REPLACE_EXISTS: *why = "File exists"; return err + 6;
    case REPLACE_NOCREATE: *why = "Cannot create the file"; return err + 2;
    case REPLACE_NOWRITE: *why = "Error writing the file"; return err + 3;
    case REPLACE_NORENAME: *why = "Cannot replace the file"; return err + 4;
    }
    *why = "Error writing the file";
    return err + 3;
}

}  // namespace

// The line a save of the financial file writes.
void finline(char* line, size_t room) {
    line[0] = 0;
    addfld(line, room, re, sizeof re - 1);
    addfld(line, room, report, sizeof report - 1);
    int n = repof(re);
    for (int y = 0; y < n; ++y)
        for (LineItem* li : fileorder) addfld(line, room, li->t[y], sizeof li->t[y] - 1);
    addfld(line, room, sint, sizeof sint - 1);
    addfld(line, room, lint, sizeof lint - 1);
    std::strncat(line, "\r\n", room - std::strlen(line) - 1);
}

namespace {

// An infinity is written as a whole number beyond the float range, so that
// it reads back as the same infinity ("inf" would read as 0).
double filed(float v) { return std::isinf(v) ? (v < 0 ? -1e39 : 1e39) : (double)v; }

// A growth figure in its 8 characters: a whole one as "%8.0f", one with a
// fraction with the fewest decimals that read back as the same figure, or
// as many as fit, so that a recalled file projects as the saved one did.
int growfld(char* out, size_t room, float v) {
    double d = filed(v);
    if (d == roundhalf(d)) return std::snprintf(out, room, "%8.0f|", d);
    char best[48] = "";
    for (int dec = 1; dec <= 7; ++dec) {
        char t[48];
        if (std::snprintf(t, sizeof t, "%.*f", dec, d) > 8) break;
        std::memcpy(best, t, sizeof t);
        if (tofloat(amount(t)) == v) break;
    }
    if (!best[0]) return std::snprintf(out, room, "%8.0f|", d);
    // Trailing zeros of a figure cut to fit say nothing.
    for (size_t n = std::strlen(best); n > 0 && best[n - 1] == '0'; --n) best[n - 1] = 0;
    // A figure no 8 characters hold is written as the figure its text reads
    // back as, so that a recalled file saves to the same bytes.
    float back = tofloat(amount(best));
    if (back != v) return growfld(out, room, back);
    return std::snprintf(out, room, "%8s|", best);
}

}  // namespace

// The line a save of the growth file writes.
void growline(char* line, size_t room) {
    size_t n = 0;
    line[0] = 0;
    for (int r : GROW_YEARLY)
        for (int c = 0; c < 5; ++c) n += (size_t)growfld(line + n, room - n, grow[r][c]);
    for (int r : GROW_PRESENT) n += (size_t)growfld(line + n, room - n, grow[r][0]);
    std::snprintf(line + n, room - n, "\r\n");
}

int finwrite(const char** why) {
    char line[FIN_LINE];
    finline(line, sizeof line);
    return save(vfile, sfile, header, fnamee, line, 350, why);
}

int finwritenew(const char** why) {
    char line[FIN_LINE];
    finline(line, sizeof line);
    return save(vfile, sfile, header, fnamee, line, 350, why, true);
}

int growwrite(const char** why) {
    char line[GROW_LINE];
    growline(line, sizeof line);
    return save(gfile, lfile, gheader, gnamee, line, 360, why);
}

std::string datafilename(const char* name, bool growth) {
    std::string n = std::string(name).substr(0, 7);
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (n.size() + 2 < sizeof vfile) n += growth ? "62" : "61";
    return n;
}

int finsave(const FinData& d, const char* name, bool fresh, const char** why) {
    char line[FIN_LINE] = "";
    addfld(line, sizeof line, d.re.c_str(), sizeof re - 1);
    addfld(line, sizeof line, d.kind.c_str(), sizeof report - 1);
    int n = repof(d.re.c_str());
    for (int y = 0; y < n; ++y)
        for (const std::string(&t)[3] : d.text) addfld(line, sizeof line, t[y].c_str(), sizeof cash.t[y] - 1);
    addfld(line, sizeof line, d.sint.c_str(), sizeof sint - 1);
    addfld(line, sizeof line, d.lint.c_str(), sizeof lint - 1);
    std::strncat(line, "\r\n", sizeof line - std::strlen(line) - 1);
    char stem[sizeof fnamee];
    std::snprintf(stem, sizeof stem, "%s", name);
    strup(stem);
    return save(datafilename(name, false).c_str(), sfile, header, stem, line, 350, why, fresh);
}
