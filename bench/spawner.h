// The timed commands, started from a small process of their own (kvspawn)
// rather than from kvbench: a child's peak resident size (ru_maxrss)
// counts what the process that started it held until the exec, and a fork
// of a large process costs the child the copy of its page tables.
#pragma once
#include <sys/resource.h>

#include <string>
#include <vector>

struct Spawned {
    bool ran = false;    // started and reaped
    int status = 0;      // from wait4
    double seconds = 0;  // wall time from the spawn to the reaping
    struct rusage ru {};
};

// Starts the small process (the program at path) once; false when it cannot
// be started.
bool spawner_start(const char* path);

// Runs args (args[0] searched in PATH when it has no slash) with standard
// output, and standard error when quiet, on /dev/null; killed after limit
// seconds.
Spawned spawned(const std::vector<std::string>& args, bool quiet, double limit);

// CPU seconds (user and system) of a run.
double cpu_of(const Spawned& s);
