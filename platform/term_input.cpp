// Reading keys and waiting: the terminal's bytes through the decoder into
// the key queue, in poll() until a key, a deadline or a signal.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/term_internal.h"

namespace term {

// Acts on what the signal handlers noted. True when the screen must be
// drawn again.
bool service() {
    if (sigs.ending) con_exit(128 + sigs.ending);
    bool again = false;
    if (sigs.tstp) {
        sigs.tstp = 0;
        suspend();
        again = true;
    }
    if (sigs.cont) {
        sigs.cont = 0;
        if (rest.active) reset_prog_mode();
        scrn.redraw_all = again = true;
    }
    if (sigs.winch) {
        sigs.winch = 0;
        resize();
        again = true;
    }
    return again;
}

namespace {

void collect() {
    std::string k = inp.decoder.take();
    bool warn = inp.decoder.take_dropped() > 0;
    if (scrn.too_small) {
        // Behind the notice keys would act blind: only Alt-X is taken, and
        // it ends the program.
        for (size_t i = 0; i < k.size(); ++i) {
            if (k[i] == 0 && i + 1 < k.size() && (uint8_t)k[++i] == SC_ALT_X) inp.leave_wanted = true;
            else warn = true;
        }
        k.clear();
    }
    for (char c : k) warn |= !inp.keys.push_back((uint8_t)c);
    if (warn && rest.active) beep();
}

void read_input() {
    uint8_t buf[256];
    ssize_t n = read(IN_FD, buf, sizeof buf);
    if (n > 0) {
        int64_t now = mono_ns();
        if (inp.decoder.pending() && now - inp.last_byte_ns >= inp.esc_delay_ns) inp.decoder.expire();
        inp.decoder.feed(buf, (size_t)n);
        inp.last_byte_ns = now;
        collect();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inp.decoder.expire();
        collect();
        inp.eof = true;
    }
}

}  // namespace

void drain_wake() {
    char buf[64];
    while (read(sigs.wake[0], buf, sizeof buf) > 0) {
    }
}

namespace {

// Ctrl-Break noted by the SIGINT handler: the kit's handler runs here, in
// normal context, and the key reader then gets the pair 0, 0.
void take_break() {
    if (!sigs.brk) return;
    sigs.brk = 0;
    if (scrn.too_small) {
        inp.leave_wanted = true;
        return;
    }
    con_call_break_handler();
    inp.keys.push_back(0);
    inp.keys.push_back(0);
}

void take_leave() {
    if (!inp.leave_wanted) return;
    inp.leave_wanted = false;
    con_call_leave_handler();
}

bool key_ready() { return !scrn.too_small && !inp.keys.empty(); }

}  // namespace

// Reads what the terminal sends until a key is ready (for a key poll) or the
// deadline (a monotonic time; -1 none) has passed. Sleeps in poll().
bool pump(int64_t deadline, bool for_key) {
    for (;;) {
        if (service()) present_screen();
        if (for_key) {
            take_break();
            take_leave();
            if (key_ready()) return true;
        }
        if (inp.eof && inp.keys.empty()) con_exit(CON_EXIT_EOF);
        int64_t now = mono_ns();
        if (deadline >= 0 && now >= deadline) return false;
        int64_t wait = deadline >= 0 ? deadline - now : -1;
        if (inp.decoder.pending()) {
            int64_t left = inp.last_byte_ns + inp.esc_delay_ns - now;
            if (left <= 0) {
                inp.decoder.expire();
                collect();
                continue;
            }
            if (wait < 0 || left < wait) wait = left;
        }
        int timeout = wait < 0 ? -1 : (int)((wait + 999999) / 1000000);
        struct pollfd fds[2] = {{sigs.wake[0], POLLIN, 0}, {IN_FD, POLLIN, 0}};
        // Enough keys read ahead: the rest wait in the terminal's queue.
        nfds_t n = inp.eof || inp.keys.size() >= KEY_ROOM ? 1 : 2;
        int r = poll(fds, n, timeout);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            inp.eof = true;
            continue;
        }
        if (fds[0].revents) drain_wake();
        if (n == 2 && fds[1].revents) read_input();
    }
}

// A key waiting, without waiting for one.
bool poll_key() {
    if (service()) present_screen();
    take_break();
    if ((scrn.too_small || inp.keys.empty()) && !inp.eof) {
        struct pollfd fd = {IN_FD, POLLIN, 0};
        if (poll(&fd, 1, 0) > 0) read_input();
        if (inp.decoder.pending() && mono_ns() - inp.last_byte_ns >= inp.esc_delay_ns) {
            inp.decoder.expire();
            collect();
        }
    }
    take_leave();
    return key_ready();
}

// The next key, waited for.
uint8_t next_key() {
    present_screen();
    pump(-1, true);
    uint8_t k = inp.keys.front();
    inp.keys.pop_front();
    return k;
}

}  // namespace term
