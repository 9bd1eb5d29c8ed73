// INTERNAL to the terminal backend: the state its files share and what
// each of them offers the others. One file per job:
//   term_signals.cpp  the signal handlers and every way out
//   term_setup.cpp    setting the terminal up and handing it back
//   term_draw.cpp     drawing the cell screen
//   term_input.cpp    reading keys and waiting
//   term_printer.cpp  the printer
//   term_host.cpp     clock, date, disc, memory and tone
//   terminal.cpp      the backend the console sees
#pragma once
#include <curses.h>
#undef getch  // the backend's own getch
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/console.h"
#include "platform/keydecode.h"

namespace term {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
constexpr int64_t NS = 1000000000;

// xterm's metaSendsEscape (private mode 1036), saved, set, and put back:
// Alt keys then come as Esc and the key.
inline constexpr char META_ESC_ON[] = "\x1b[?1036s\x1b[?1036h";
inline constexpr char META_ESC_BACK[] = "\x1b[?1036r";

// Set by the signal handlers, acted on at the next wait or key read.
struct Signals {
    volatile sig_atomic_t ending = 0;  // the signal that asks the program to end
    volatile sig_atomic_t brk = 0;     // SIGINT: Ctrl-Break
    volatile sig_atomic_t winch = 0;
    volatile sig_atomic_t tstp = 0;
    volatile sig_atomic_t cont = 0;
    int wake[2] = {-1, -1};  // self-pipe: a signal wakes the poll at once
};

// What every way out puts back, prepared while it was safe to: the crash
// handler reads it. The modes found are put back on every way out once they
// have been read: a library may change them, or fail, before the screen is
// up.
struct Restore {
    volatile sig_atomic_t active = 0;  // the program's modes are set
    volatile sig_atomic_t modes_found = 0;
    struct termios shell_modes;
    char seq[256];  // what puts the terminal's screen back, from terminfo
    size_t seq_len = 0;
    bool xterm_meta = false;  // the terminal takes mode 1036
    // File status flags of standard input and output as found: another
    // program may have left them non-blocking, which would make every
    // stalled write spin.
    int in_flags = -1, out_flags = -1;
    // The program's own lines to standard output wait here while the
    // terminal shows the program's screen (they would vanish with a second
    // screen, or land in the middle of the screen), and follow once the
    // terminal is back. A fixed buffer, so that the crash handler can still
    // write it out; what does not fit is dropped.
    char held[1 << 16];
    volatile size_t held_len = 0;
    FILE* real_stdout = nullptr;
};

// The screen as ncurses draws it.
struct Screen {
    SCREEN* scr = nullptr;
    int in_curses = 0;  // above 0 while ncurses sets up, draws or resizes
    FILE* out = nullptr;
    // The terminal shows the program on a screen of its own (smcup), so the
    // shell's screen comes back at the end.
    bool alt_screen = false;
    bool utf8 = false;
    bool mono = false;
    bool colours16 = false;
    int mode = 3;
    bool too_small = false;
    bool redraw_all = true;
    uint8_t shown[sizeof con_screen];
    int shown_row = -1, shown_col = -1, shown_visible = -1;
    bool pair_made[129];
    wchar_t glyph[256];
};

// The keys read and not yet taken, in a ring of fixed size: nothing here
// is allocated before main, where a shortage could not be reported. Reads
// stop at KEY_ROOM and add a few keys a byte at most, far below its size.
class KeyQueue {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    uint8_t front() const { return ring_[head_]; }
    void pop_front() {
        head_ = (head_ + 1) % sizeof ring_;
        --count_;
    }
    // False when the ring is full and the key is lost.
    bool push_back(uint8_t k) {
        if (count_ == sizeof ring_) return false;
        ring_[(head_ + count_++) % sizeof ring_] = k;
        return true;
    }

private:
    uint8_t ring_[4096];
    size_t head_ = 0, count_ = 0;
};

// Keys read ahead are held to this many; the rest wait in the terminal's
// own input queue, whose size the system bounds, however much is pasted.
constexpr size_t KEY_ROOM = 256;

struct Input {
    KeyDecoder decoder;
    KeyQueue keys;
    bool eof = false;
    int64_t last_byte_ns = 0;
    int64_t esc_delay_ns = 25 * 1000000LL;
    bool leave_wanted = false;  // Alt-X or an interrupt behind the notice
    int brk_at_start = 1;
    bool break_on = false;
};

struct Printer {
    int fd = -1;
    bool regular = false;
};

struct Host {
    int tone_divisor = 0;
    int64_t mono_start_ns = 0;
    int64_t tod_start_ns = 0;
};

extern Signals sigs;
extern Restore rest;
extern Screen scrn;
extern Input inp;
extern Printer prn;
extern Host host;

struct InCurses {
    InCurses() { ++scrn.in_curses; }
    ~InCurses() { --scrn.in_curses; }
    InCurses(const InCurses&) = delete;
    InCurses& operator=(const InCurses&) = delete;
};

// term_signals.cpp
void on_signal(int sig);
void catch_signal(int sig, void (*fn)(int), int flags);
void write_all(int fd, const char* p, size_t n);
void put_back_flags();
void restore_in_haste();
void prepare_endings();
void catch_faults();
void catch_ending_signals();
[[noreturn]] void fail(const char* what, const char* detail, const char* remedy = "", int code = 202);
[[noreturn]] void fail_errno(const char* what);
void exit_in_curses();

// term_setup.cpp
void restore_terminal();
void release_held();
void hand_back(bool outcome_shown);
void leave_screen_below();
void apply_modes();
void suspend();

// term_draw.cpp
void present_screen();
void resize();

// term_input.cpp
bool service();
bool poll_key();
uint8_t next_key();
bool pump(int64_t deadline, bool for_key);
void drain_wake();

// term_printer.cpp
bool printer_open();
bool printer_write(const uint8_t* data, size_t n);
void printer_close();

// term_host.cpp
int64_t mono_ns();
int64_t ticks_to_ns(uint32_t ticks);
void start_clock();
uint32_t host_ticks();
void host_date(int* y, int* m, int* d);
bool host_disk_free(uint64_t* avail, uint64_t* total);
int64_t host_free_memory();
void host_tone(int divisor);

// terminal.cpp
ConBackend* backend();

}  // namespace term
