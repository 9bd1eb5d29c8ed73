// A child program on a pseudo-terminal of 80 x 25, and what can be read
// about it from /proc. Every wait here has a deadline: a child that hangs
// costs its time limit, never the whole run.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// Monotonic seconds.
double now();

struct Child {
    pid_t pid = -1;
    int fd = -1;                                   // the pty master
    std::string out;                               // every byte the child has written so far
    std::vector<std::pair<size_t, double>> reads;  // (end offset, now()) per read
    double started = 0;                            // now(), just before the fork
    bool hup = false;                              // the slave side is closed
    bool reaped = false;
    int status = 0;  // from wait4, once reaped
    struct rusage ru {};
};

// Starts `path` (searched in PATH when it has no slash) with `argv`, or
// with no arguments, on a fresh pty with TERM=xterm-256color and a UTF-8
// locale.
bool child_start(Child& c, const char* path, const char* const* argv = nullptr);

// Reads whatever arrives within `ms` milliseconds; returns the byte count.
size_t child_pump(Child& c, int ms);

// Waits up to `first` seconds (at least `quiet`) for output to begin, then
// reads until it has been quiet for `quiet` seconds (at most `limit` in
// all). Returns the bytes.
size_t child_settle(Child& c, double first, double quiet, double limit);

// Reads until `marker` shows in the output after offset `from`; returns the
// time it was seen (now()), or a negative value at the deadline.
double child_wait_for(Child& c, const std::string& marker, size_t from, double limit);

// Reads (and discards nothing) for `seconds`, sleeping in between.
void child_idle(Child& c, double seconds);

bool child_send(Child& c, const std::string& bytes);
bool child_resize(Child& c, int rows, int cols);

// Waits up to `limit` seconds for the child to end; reaps it with its
// resource use. False when it is still running.
bool child_wait_exit(Child& c, double limit);

// Kills the child if it still runs and reaps it; closes the master.
void child_end(Child& c);

// Registers a child started elsewhere, so that it is killed with the rest.
void child_register(pid_t pid);

// Kills every child still registered (the watchdog and the final clean-up).
void children_kill_all();

// CPU time used so far, in seconds: from utime+stime of /proc/<pid>/stat
// (clock-tick resolution) and from /proc/<pid>/schedstat (nanoseconds; a
// negative value when the kernel does not provide it).
bool proc_cpu(pid_t pid, double* stat_s, double* sched_s);

// VmHWM of /proc/<pid>/status in KiB, or -1.
long proc_vmhwm_kb(pid_t pid);
