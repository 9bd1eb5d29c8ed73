// Signals and every way out. The handlers only note what came and wake
// the poll through the self-pipe; the crash handler and the ends in haste
// make only async-signal-safe calls, on what was prepared while it was
// safe to (the Restore state).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/term_internal.h"

namespace term {

namespace {

// Set aside at start-up and given back when an allocation fails, so that
// the orderly end has memory to run in.
void* reserve = nullptr;
constexpr size_t RESERVE_BYTES = 256 << 10;
std::terminate_handler next_terminate = nullptr;

// Puts the terminal back, then dies as the signal would have made us, so a
// core dump is still made.
void on_crash(int sig) {
    restore_in_haste();
    signal(sig, SIG_DFL);
    raise(sig);
}

// The terminal put back in haste and the shortage said on standard error.
[[noreturn]] void end_short_of_memory() {
    restore_in_haste();
    const char text[] = "korvanta: not enough memory\n";
    write_all(STDERR_FILENO, text, sizeof text - 1);
    _exit(CON_EXIT_NO_MEMORY);
}

// A failed allocation: the kit's orderly end, with the reserve to run in;
// should that run short as well, or come before the kit has a handler, the
// end in haste.
[[noreturn]] void out_of_memory() {
    static bool again = false;
    if (!again) {
        again = true;
        std::free(reserve);
        reserve = nullptr;
        con_call_no_memory();
    }
    end_short_of_memory();
}

// An exception that nobody catches. Allocation failures are not checked at
// every call: they end up here and end the program as a shortage. Anything
// else puts the terminal back before the run-time reports it and aborts.
[[noreturn]] void on_terminate() {
    bool no_memory = false;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            no_memory = true;
        } catch (...) {
        }
    }
    if (no_memory) out_of_memory();
    restore_terminal();
    release_held();
    if (next_terminate) next_terminate();
    std::abort();
}

}  // namespace

void on_signal(int sig) {
    int saved = errno;
    switch (sig) {
    case SIGINT: sigs.brk = 1; break;
    case SIGWINCH: sigs.winch = 1; break;
    case SIGTSTP: sigs.tstp = 1; break;
    case SIGCONT: sigs.cont = 1; break;
    default:
        if (!sigs.ending) sigs.ending = sig;
        break;
    }
    char c = 0;
    if (sigs.wake[1] >= 0) (void)!write(sigs.wake[1], &c, 1);
    errno = saved;
}

void put_back_flags() {
    if (rest.in_flags >= 0) fcntl(IN_FD, F_SETFL, rest.in_flags);
    if (rest.out_flags >= 0) fcntl(OUT_FD, F_SETFL, rest.out_flags);
}

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k > 0) {
            p += k;
            n -= (size_t)k;
        } else if (k < 0 && errno == EAGAIN) {
            struct pollfd w = {fd, POLLOUT, 0};
            poll(&w, 1, -1);
        } else if (!(k < 0 && errno == EINTR)) {
            return;
        }
    }
}

// Only async-signal-safe calls: the terminal's modes, its normal screen and
// cursor, then the program's held lines.
void restore_in_haste() {
    if (rest.modes_found) tcsetattr(IN_FD, TCSANOW, &rest.shell_modes);
    if (rest.active) {
        rest.active = 0;
        write_all(OUT_FD, rest.seq, rest.seq_len);
    }
    put_back_flags();
    size_t n = rest.held_len;
    rest.held_len = 0;
    write_all(OUT_FD, rest.held, n);
}

void catch_signal(int sig, void (*fn)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Nothing is drawn or buffered yet; _exit also spares us what a failed
// newterm leaves allocated.
[[noreturn]] void fail(const char* what, const char* detail, const char* remedy, int code) {
    if (rest.modes_found) tcsetattr(IN_FD, TCSANOW, &rest.shell_modes);
    put_back_flags();
    std::fprintf(stderr, "korvanta: %s%s%s\n", what, detail, remedy);
    std::fflush(stderr);
    _exit(code);
}

[[noreturn]] void fail_errno(const char* what) {
    int e = errno;
    fail(what, ": ", std::strerror(e), e == ENOMEM ? CON_EXIT_NO_MEMORY : 202);
}

// An exit while ncurses works is its own: it ends the process itself
// (exit 1, with a message of its own) when one of its allocations fails.
void exit_in_curses() {
    if (scrn.in_curses) end_short_of_memory();
}

// The end of an uncaught exception and of a failed allocation, with the
// memory an orderly end needs set aside.
void prepare_endings() {
    reserve = std::malloc(RESERVE_BYTES);
    next_terminate = std::set_terminate(on_terminate);
}

// Every signal whose default would end the program ends it in order
// (128 + n) at the next wait; these are installed before newterm, so that
// ncurses leaves them to us.
void catch_ending_signals() {
    if (pipe2(sigs.wake, O_NONBLOCK | O_CLOEXEC) != 0) fail_errno("cannot set up the input");
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                    SIGPROF, SIGIO, SIGPWR, SIGSTKFLT})
        catch_signal(sig, on_signal, SA_RESTART);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, on_signal, SA_RESTART);
    // A write past a file-size limit, or to a printer whose reader has gone,
    // then fails with an error the program reports.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

// Faults, and signals sent for them, put the terminal back and die of the
// signal; on a stack of their own, so an overflow is caught too.
void catch_faults() {
    static char crash_stack[64 << 10];
    stack_t ss = {};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, SIGXCPU})
        catch_signal(sig, on_crash, SA_RESETHAND | SA_ONSTACK);
}

}  // namespace term
