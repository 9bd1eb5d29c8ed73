// A file replaced whole; see replace.h.
#include "model/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A temporary file holds a lock for as long as its run lasts; the lock goes
// with the process, however it ends.
bool lock(int fd, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Removes the temporary files of replacements of this name that were cut
// off: those whose lock no process holds.
void sweep(int dir, const char* name) {
    int dfd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dfd < 0 ? nullptr : fdopendir(dfd);
    if (!d) {
        if (dfd >= 0) close(dfd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (!replace_tmpname(e->d_name, name)) continue;
        int fd = openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock(fd, F_RDLCK) &&
            fstatat(dir, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            unlinkat(dir, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

std::string tmpfor(const Replacement& r, int n) {
    return r.name + "." + std::to_string((long)getpid()) + "-" + std::to_string(n) + ".tmp";
}

// A new file "<name>.<pid>-<n>.tmp" in r's directory, or -1.
int named_tmp(Replacement& r) {
    for (int n = 0; n < 100; ++n) {
        r.tmp = tmpfor(r, n);
        int fd = openat(r.dir, r.tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    r.tmp.clear();
    return -1;
}

// Gives the complete file without a name its temporary name.
bool link_tmp(Replacement& r) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", r.fd);
    for (int n = 0; n < 100; ++n) {
        std::string tmp = tmpfor(r, n);
        if (linkat(AT_FDCWD, self, r.dir, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            // Moved, not copied: once the name exists, no allocation may fail.
            r.tmp = std::move(tmp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Where a file without a name cannot be given one: its bytes into a named
// file, which takes its place.
bool copy_tmp(Replacement& r) {
    struct stat sb;
    if (fstat(r.fd, &sb) != 0) return false;
    int to = named_tmp(r);
    if (to < 0) return false;
    lock(to, F_WRLCK);
    if (fchown(to, sb.st_uid, sb.st_gid) != 0) (void)!fchown(to, (uid_t)-1, sb.st_gid);
    (void)!fchmod(to, sb.st_mode & 07777);
    bool ok = lseek(r.fd, 0, SEEK_SET) == 0;
    char buf[65536];
    while (ok) {
        ssize_t n = read(r.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(to, buf + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w;
        }
    }
    ok = ok && fsync(to) == 0;
    close(r.fd);
    r.fd = to;
    return ok;
}

}  // namespace

bool replace_tmpname(const char* entry, const char* name) {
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

bool replace_begin(Replacement& r, int dir, const char* name, const struct stat* old) {
    r.dir = dir;
    r.name = name;
    r.tmp.clear();
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = old ? old->st_mode & 07777 : 0666 & ~mask;

    sweep(dir, name);
    r.fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (r.fd < 0) r.fd = named_tmp(r);
    if (r.fd < 0) return false;
    lock(r.fd, F_WRLCK);
    // Best efforts: a file system without owners or modes still takes the file.
    if (old && fchown(r.fd, old->st_uid, old->st_gid) != 0) (void)!fchown(r.fd, (uid_t)-1, old->st_gid);
    (void)!fchmod(r.fd, mode);
    return true;
}

namespace {

// Puts the temporary file in place: renamed over the old file, or (fresh)
// linked in where no file of its name exists, its temporary name removed.
ReplaceResult commit(Replacement& r, bool fresh) {
    ReplaceResult out = REPLACED;
    if (fsync(r.fd) != 0) out = REPLACE_NOWRITE;
    else if (r.tmp.empty() && !link_tmp(r) && !copy_tmp(r)) out = r.tmp.empty() ? REPLACE_NOCREATE : REPLACE_NOWRITE;
    else if (fresh && linkat(r.dir, r.tmp.c_str(), r.dir, r.name.c_str(), 0) != 0)
        out = errno == EEXIST ? REPLACE_EXISTS : REPLACE_NORENAME;
    else if (fresh) unlinkat(r.dir, r.tmp.c_str(), 0);
    else if (renameat(r.dir, r.tmp.c_str(), r.dir, r.name.c_str()) != 0) out = REPLACE_NORENAME;
    int err = errno;
    if (out != REPLACED) {
        replace_abort(r);
        errno = err;
        return out;
    }
    close(r.fd);
    r.fd = -1;
    r.tmp.clear();
    // The rename lasts only once the directory is on the disc.
    int dfd = openat(r.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)!fsync(dfd);
        close(dfd);
    }
    errno = err;
    return out;
}

}  // namespace

ReplaceResult replace_commit(Replacement& r) { return commit(r, false); }

ReplaceResult replace_commit_new(Replacement& r) { return commit(r, true); }

void replace_abort(Replacement& r) {
    if (!r.tmp.empty()) unlinkat(r.dir, r.tmp.c_str(), 0);
    if (r.fd >= 0) close(r.fd);
    r.fd = -1;
    r.tmp.clear();
}
