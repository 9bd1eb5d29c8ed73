// The printer: a file appended to, or a FIFO or device written to as a
// PC writes to a busy printer, each page in one piece.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/term_internal.h"

namespace term {

namespace {

// How long a printer may take nothing before it counts as off line.
constexpr int64_t PRN_TIMEOUT_NS = 5 * NS;

// Waits for the printer to take more, as a PC waits for a busy printer:
// until the deadline passes, a signal ends the program, or Ctrl-Break
// (which the key reader then gets) stops the page.
bool wait_printer(int64_t deadline) {
    for (;;) {
        service();
        if (sigs.brk) return false;
        int64_t left = deadline - mono_ns();
        if (left <= 0) return false;
        struct pollfd fds[2] = {{sigs.wake[0], POLLIN, 0}, {prn.fd, POLLOUT, 0}};
        int r = poll(fds, 2, (int)((left + 999999) / 1000000));
        if (r < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (r <= 0) continue;
        if (fds[0].revents) drain_wake();
        if (fds[1].revents) return true;  // writable, or an error the write tells
    }
}

}  // namespace

bool printer_open() {
    printer_close();
    const char* name = std::getenv("KORVANTA_PRINTER");
    if (!name || !*name) name = "korvanta.prn";
    // Never waits here: a FIFO that no program reads is a printer off line.
    prn.fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (prn.fd < 0) return false;
    struct stat st;
    prn.regular = fstat(prn.fd, &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

bool printer_write(const uint8_t* data, size_t n) {
    if (prn.fd < 0) return false;
    int64_t deadline = mono_ns() + PRN_TIMEOUT_NS;
    size_t done = 0;
    while (done < n) {
        off_t start = prn.regular ? lseek(prn.fd, 0, SEEK_END) : -1;
        ssize_t k = write(prn.fd, data + done, n - done);
        if (k > 0) {
            done += (size_t)k;
            // A file takes a page whole or the disc is full; the rest
            // written later could land after another program's page.
            // What the file took of it goes again.
            if (prn.regular && done < n) {
                if (start >= 0) (void)!ftruncate(prn.fd, start);
                return false;
            }
            deadline = mono_ns() + PRN_TIMEOUT_NS;
        } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_printer(deadline)) return false;
        } else {
            return false;  // EPIPE among them: the reading program went away
        }
    }
    return true;
}

void printer_close() {
    if (prn.fd >= 0) close(prn.fd);
    prn.fd = -1;
}

}  // namespace term
