// Allocations and system calls that fail on request, preloaded into the
// commands' program by the tests:
//   KV_FAIL_ALLOC=N   every allocation fails once N bytes have been asked for
//   KV_FAIL_TMPFILE=1 a file without a name cannot be made
//   KV_FAIL_LINK=1    such a file cannot be given a name
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
}

namespace {

long long budget = -2;  // -2: not read yet; -1: no limit
long long asked = 0;

bool refused(size_t n) {
    if (budget == -2) {
        const char* s = std::getenv("KV_FAIL_ALLOC");
        budget = s ? std::atoll(s) : -1;
    }
    if (budget < 0) return false;
    asked += (long long)n;
    if (asked <= budget) return false;
    errno = ENOMEM;
    return true;
}

bool on(const char* var) {
    const char* s = std::getenv(var);
    return s && s[0] == '1';
}

int openfile(int dir, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && on("KV_FAIL_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return (int)syscall(SYS_openat, dir, path, flags, mode);
}

mode_t modearg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t n) { return refused(n) ? nullptr : __libc_malloc(n); }
void* calloc(size_t n, size_t size) { return refused(n * size) ? nullptr : __libc_calloc(n, size); }
void* realloc(void* p, size_t n) { return refused(n) ? nullptr : __libc_realloc(p, n); }

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modearg(flags, ap);
    va_end(ap);
    return openfile(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modearg(flags, ap);
    va_end(ap);
    return openfile(dir, path, flags, mode);
}

int linkat(int olddir, const char* old, int newdir, const char* name, int flags) {
    if (on("KV_FAIL_LINK") && std::strncmp(old, "/proc/self/fd/", 14) == 0) {
        errno = ENOENT;
        return -1;
    }
    return (int)syscall(SYS_linkat, olddir, old, newdir, name, flags);
}
}
