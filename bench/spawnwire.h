// What kvbench and kvspawn say to each other over their two pipes: a
// request, then its arguments (each ending in NUL, `bytes` in all); the
// reply.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>

struct SpawnRequest {
    double limit;  // seconds before the command is killed
    int quiet;     // standard error to /dev/null too
    int bytes;     // of the arguments that follow, at most SPAWN_BYTES
};
constexpr int SPAWN_BYTES = 1 << 20;

struct SpawnReply {
    int ran;         // 1 when started and reaped
    int status;      // from wait4
    double seconds;  // wall time
    struct rusage ru;
};

// All n bytes read into buf (in) or written from it, through the pipes;
// false when the other side went away.
inline bool full(int fd, void* buf, size_t n, bool in) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t k = in ? read(fd, p, n) : write(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}
