// What kvbench and kvspawn say to each other over their two pipes: a
// request, then its arguments (each ending in NUL, `bytes` in all); the
// reply.
#pragma once
#include <sys/resource.h>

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
