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

int finsav() {
    // 2 + 81 texts of up to 9 characters + 2 rates, each with its '|', and CR LF.
    char line[1024] = "";
    addfld(line, sizeof line, re, sizeof re - 1);
    addfld(line, sizeof line, report, sizeof report - 1);
    int n = repof(re);
    for (int y = 0; y < n; ++y)
        for (LineItem* li : fileorder) addfld(line, sizeof line, li->t[y], sizeof li->t[y] - 1);
    addfld(line, sizeof line, sint, sizeof sint - 1);
    addfld(line, sizeof line, lint, sizeof lint - 1);
    std::strcat(line, "\r\n");
    return save(vfile, sfile, header, fnamee, line, 350) ? 0 : -1;
}

// An infinity is written as a whole number beyond the float range, so that
// it reads back as the same infinity ("inf" would read as 0).
static double filed(float v) { return std::isinf(v) ? (v < 0 ? -1e39 : 1e39) : (double)v; }

int growsav() {
    const auto& rows = GROW_YEARLY;
    // 30 numbers; "%8.0f" of a float takes at most 48 characters.
    char line[30 * 50 + 3] = "";
    size_t n = 0;
    for (int r : rows)
        for (int c = 0; c < 5; ++c)
            n += std::snprintf(line + n, sizeof line - n, "%8.0f|", filed(grow[r][c]));
    const auto& first = GROW_PRESENT;
    for (int r : first) n += std::snprintf(line + n, sizeof line - n, "%8.0f|", filed(grow[r][0]));
    std::snprintf(line + n, sizeof line - n, "\r\n");
    return save(gfile, lfile, gheader, gnamee, line, 360) ? 0 : -1;
}

void mess() { disp_msg("Press any key to continue", 1); }
