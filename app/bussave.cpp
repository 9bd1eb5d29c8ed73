// The data file writers and the "press any key" message.
//
// A save never loses the file it replaces: the file is replaced whole
// (replace.h), once every write, the flush and the close have been checked.
// A symbolic link of the data file's name is replaced by a plain file, and
// what it points to is left alone.
//
// A failure removes the temporary file and shows one of these errors;
// nothing is written:
//   350 / 360  "C" chosen before a file name was built in the run
//              (financial / growth file)
//   351 / 361  the name holds '/', a backslash, a control byte or a byte above 127
//   352 / 362  the temporary file cannot be created
//   353 / 363  a write, the flush or the close failed
//   354 / 364  the temporary file cannot be renamed over the old one
//   355 / 365  the old file is write-protected: its owner may not write it,
//              or this user may not
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
#include "model/replace.h"
#include "platform/console.h"

namespace {

// Appends text to line (room bytes in all), a '|' written as a blank so
// that the fields of a saved file always read back one for one.
void addfld(char* line, size_t room, const char* text, size_t textroom) {
    size_t n = std::strlen(line);
    for (size_t i = 0; i < textroom && text[i] && n + 2 < room; ++i)
        line[n++] = text[i] == '|' ? ' ' : text[i];
    if (n + 1 < room) line[n++] = '|';
    line[n] = 0;
}

bool save(const char* name, FILE*& handle, int (*title)(const char*), const char* stem, const char* line, int err) {
    con_poll_end();
    if (!name[0]) {
        disp_err("No file name given yet", err);
        return false;
    }
    if (!fileok(name)) {
        disp_err("File name not usable", err + 1);
        return false;
    }
    // Only a plain file is kept as the model of the new one; a link is
    // replaced as a new file would be.
    struct stat old;
    bool keep = lstat(name, &old) == 0 && S_ISREG(old.st_mode);
    if (keep && (!(old.st_mode & S_IWUSR) || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0)) {
        disp_err("file is write-protected", err + 5);
        return false;
    }
    Replacement r;
    if (!replace_begin(r, AT_FDCWD, name, keep ? &old : nullptr)) {
        disp_err("Cannot create the file", err + 2);
        return false;
    }
    int wfd = dup(r.fd);
    handle = wfd < 0 ? nullptr : fdopen(wfd, "wb");
    if (!handle) {
        if (wfd >= 0) close(wfd);
        replace_abort(r);
        disp_err("Cannot create the file", err + 2);
        return false;
    }
    bool ok = title(stem) >= 0;
    ok = ok && std::fputs(line, handle) >= 0;
    ok = ok && std::fflush(handle) == 0;
    ok = std::fclose(handle) == 0 && ok;
    handle = nullptr;
    switch (ok ? replace_commit(r) : (replace_abort(r), REPLACE_NOWRITE)) {
    case REPLACED: return true;
    case REPLACE_NOCREATE: disp_err("Cannot create the file", err + 2); return false;
    case REPLACE_NOWRITE: disp_err("Error writing the file", err + 3); return false;
    case REPLACE_NORENAME: disp_err("Cannot replace the file", err + 4); return false;
    }
    return false;
}

}  // namespace

namespace {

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
    return std::snprintf(out, room, "%8s|", best);
}

// The line a save of the growth file writes.
void growline(char* line, size_t room) {
    size_t n = 0;
    line[0] = 0;
    for (int r : GROW_YEARLY)
        for (int c = 0; c < 5; ++c) n += (size_t)growfld(line + n, room - n, grow[r][c]);
    for (int r : GROW_PRESENT) n += (size_t)growfld(line + n, room - n, grow[r][0]);
    std::snprintf(line + n, room - n, "\r\n");
}

// 2 + 81 texts of up to 9 characters + 2 rates, each with its '|', and CR LF.
constexpr size_t FIN_LINE = 1024;
// 30 numbers; "%8.0f" of a float takes at most 48 characters.
constexpr size_t GROW_LINE = 30 * 50 + 3;

// The figures as typed, without the blanks a field adds, of every period
// (the set-up's choices are no figures).
void finfigs(char* out, size_t room) {
    size_t n = 0;
    auto add = [&](const char* text, size_t most) {
        size_t a = 0, b = strnlen(text, most);
        while (a < b && text[a] == ' ') ++a;
        while (b > a && text[b - 1] == ' ') --b;
        for (size_t i = a; i < b && n + 2 < room; ++i) out[n++] = text[i];
        if (n + 1 < room) out[n++] = '|';
    };
    for (int y = 0; y < 3; ++y)
        for (LineItem* li : fileorder) add(li->t[y], sizeof li->t[y] - 1);
    add(sint, sizeof sint - 1);
    add(lint, sizeof lint - 1);
    out[n] = 0;
}

// The figures as the last save or recall left them.
char finkept[FIN_LINE];
char growkept[GROW_LINE];

}  // namespace

int finsav() {
    char line[FIN_LINE];
    finline(line, sizeof line);
    if (!save(vfile, sfile, header, fnamee, line, 350)) return -1;
    finkeep();
    return 0;
}

int growsav() {
    char line[GROW_LINE];
    growline(line, sizeof line);
    if (!save(gfile, lfile, gheader, gnamee, line, 360)) return -1;
    std::memcpy(growkept, line, sizeof line);
    return 0;
}

void finkeep() { finfigs(finkept, sizeof finkept); }
void growkeep() { growline(growkept, sizeof growkept); }

bool unsaved() {
    char fin[FIN_LINE], gro[GROW_LINE];
    finfigs(fin, sizeof fin);
    growline(gro, sizeof gro);
    return std::strcmp(fin, finkept) != 0 || std::strcmp(gro, growkept) != 0;
}

int askquit() { return !unsaved() || disp_qry(" Do you want to terminate"); }

void mess() { disp_msg("Press any key to continue", 1); }
