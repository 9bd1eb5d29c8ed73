// The data file writers and the "press any key" message.
//
// A save never loses the file it replaces: the lines go to a temporary file
// in the same directory, every write, the flush and the close are checked,
// and only then is it renamed over the old file, and the directory synced.
// Where the file system allows, the temporary file has no name until it is
// complete; otherwise, and for the moment before the rename, it is named
// after the data file, "<name>.<process id>-<n>.tmp". A save cut off (by
// SIGKILL or a power cut) can leave one behind; the next save of that file
// removes it. The new file keeps the old one's permission bits and, where
// the process may set them, its owner and group; a new file gets the usual
// mode under the umask. A symbolic link of the data file's name is replaced
// by a plain file, and what it points to is left alone.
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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "kit/kit.h"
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

// A temporary file holds a lock for as long as its save runs; the lock goes
// with the process, however it ends.
bool lock(int fd, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True for "<name>.<digits>-<digits>.tmp".
bool tmpname(const char* entry, const char* name) {
    size_t n = std::strlen(name);
    if (std::strncmp(entry, name, n) != 0 || entry[n] != '.') return false;
    const char* p = entry + n + 1;
    for (int part = 0; part < 2; ++part) {
        const char* digits = p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == digits || *p != (part == 0 ? '-' : '.')) return false;
        ++p;
    }
    return std::strcmp(p, "tmp") == 0;
}

// Removes the temporary files of saves of this name that were cut off:
// those whose lock no process holds.
void sweep(const char* name) {
    DIR* dir = opendir(".");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        con_poll_end();
        if (!tmpname(e->d_name, name)) continue;
        int fd = open(e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock(fd, F_RDLCK) && lstat(e->d_name, &named) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            unlink(e->d_name);
        close(fd);
    }
    closedir(dir);
}

// A new file of that name, "<name>.<pid>-<n>.tmp", or -1.
int named_tmp(const char* name, char* tmp, size_t room) {
    for (int n = 0; n < 100; ++n) {
        std::snprintf(tmp, room, "%s.%ld-%d.tmp", name, (long)getpid(), n);
        int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the complete file without a name its temporary name.
bool link_tmp(int fd, const char* name, char* tmp, size_t room) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int n = 0; n < 100; ++n) {
        std::snprintf(tmp, room, "%s.%ld-%d.tmp", name, (long)getpid(), n);
        if (linkat(AT_FDCWD, self, AT_FDCWD, tmp, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

enum Outcome { Saved, NoCreate, NoWrite, NoRename, Retry };

// One try at the save through a file without a name (anon) or a named one.
Outcome attempt(bool anon, const char* name, FILE*& handle, int (*title)(const char*), const char* stem,
                const char* line, const struct stat* old, mode_t mode) {
    char tmp[64] = "";
    int fd = anon ? open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : named_tmp(name, tmp, sizeof tmp);
    if (fd < 0) return anon ? Retry : NoCreate;
    lock(fd, F_WRLCK);
    // Best efforts: a file system without owners or modes still takes the save.
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0) (void)!fchown(fd, (uid_t)-1, old->st_gid);
    (void)!fchmod(fd, mode);

    int wfd = dup(fd);
    handle = wfd < 0 ? nullptr : fdopen(wfd, "wb");
    if (!handle) {
        if (wfd >= 0) close(wfd);
        close(fd);
        if (!anon) unlink(tmp);
        return NoCreate;
    }
    bool ok = title(stem) >= 0;
    ok = ok && std::fputs(line, handle) >= 0;
    ok = ok && std::fflush(handle) == 0;
    ok = ok && fsync(fileno(handle)) == 0;
    ok = std::fclose(handle) == 0 && ok;
    handle = nullptr;
    Outcome out = Saved;
    if (!ok) out = NoWrite;
    else if (anon && !link_tmp(fd, name, tmp, sizeof tmp)) out = Retry;
    else if (std::rename(tmp, name) != 0) out = NoRename;
    if (out != Saved && tmp[0]) unlink(tmp);
    close(fd);
    return out;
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
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = keep ? old.st_mode & 07777 : 0666 & ~mask;

    sweep(name);
    Outcome out = attempt(true, name, handle, title, stem, line, keep ? &old : nullptr, mode);
    if (out == Retry) out = attempt(false, name, handle, title, stem, line, keep ? &old : nullptr, mode);
    switch (out) {
    case Saved: break;
    case NoCreate:
    case Retry: disp_err("Cannot create the file", err + 2); return false;
    case NoWrite: disp_err("Error writing the file", err + 3); return false;
    case NoRename: disp_err("Cannot replace the file", err + 4); return false;
    }
    // The rename lasts only once the directory is on the disc.
    int dfd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)!fsync(dfd);
        close(dfd);
    }
    return true;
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
