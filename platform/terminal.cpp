// The console over a real terminal, through ncursesw for output. Input is
// read from the terminal directly and decoded by KeyDecoder, so the program
// sees PC key pairs whatever the terminal sends.
#include <curses.h>
#undef getch  // the backend's own getch
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
constexpr int64_t NS = 1000000000;
constexpr int64_t DAY_TICKS = 0x1800B0;

// xterm's metaSendsEscape (private mode 1036), saved, set, and put back:
// Alt keys then come as Esc and the key.
const char META_ESC_ON[] = "\x1b[?1036s\x1b[?1036h";
const char META_ESC_BACK[] = "\x1b[?1036r";

// Set by signal handlers, acted on at the next wait or key read.
volatile sig_atomic_t sig_exit = 0;
volatile sig_atomic_t sig_break = 0;
volatile sig_atomic_t sig_winch = 0;
volatile sig_atomic_t sig_tstp = 0;
volatile sig_atomic_t sig_cont = 0;
int wake_fd[2] = {-1, -1};  // self-pipe: a signal wakes the poll at once

// What the crash handler needs, prepared while it was safe to. The modes
// found are put back on every way out once they have been read: a library
// may change them, or fail, before the screen is up.
volatile sig_atomic_t term_active = 0;
volatile sig_atomic_t modes_found = 0;
struct termios shell_modes;
char reset_seq[256];
size_t reset_len = 0;
// File status flags of standard input and output as found: another program
// may have left them non-blocking, which would make every stalled write spin.
int in_flags = -1, out_flags = -1;

// The program's own lines to standard output wait here while the terminal
// shows the program's screen (they would vanish with a second screen, or
// land in the middle of the screen), and follow once the terminal is back.
// A fixed buffer, so that the crash handler can still write it out; what
// does not fit is dropped.
char held[1 << 16];
volatile size_t held_len = 0;
FILE* real_stdout = nullptr;

// Set aside at start-up and given back when an allocation fails, so that
// the orderly end has memory to run in.
void* reserve = nullptr;
constexpr size_t RESERVE_BYTES = 256 << 10;
std::terminate_handler next_terminate = nullptr;

SCREEN* scr = nullptr;
// Above 0 while ncurses sets the terminal up, draws or resizes.
int in_curses = 0;
struct InCurses {
    InCurses() { ++in_curses; }
    ~InCurses() { --in_curses; }
    InCurses(const InCurses&) = delete;
    InCurses& operator=(const InCurses&) = delete;
};
FILE* screen_out = nullptr;
// The terminal shows the program on a screen of its own (smcup), so the
// shell's screen comes back at the end.
bool alt_screen = false;
bool utf8 = false;
bool mono = false;
bool colours16 = false;
int mode = 3;
int brk_at_start = 1;
bool break_on = false;
int64_t esc_delay_ns = 25 * 1000000LL;

// Keys read ahead are held to this many; the rest wait in the terminal's
// own input queue, whose size the system bounds, however much is pasted.
constexpr size_t KEY_ROOM = 256;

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

KeyDecoder decoder;
KeyQueue keys;
bool input_eof = false;
int64_t last_byte_ns = 0;

bool too_small = false;
bool leave_wanted = false;  // Alt-X or an interrupt behind the notice
bool xterm_meta = false;    // the terminal takes mode 1036
bool redraw_all = true;
uint8_t shown[sizeof con_screen];
int shown_row = -1, shown_col = -1, shown_visible = -1;
bool pair_made[129];
wchar_t glyph[256];

int tone_divisor = 0;
int prn_fd = -1;
bool prn_regular = false;
// How long a printer may take nothing before it counts as off line.
constexpr int64_t PRN_TIMEOUT_NS = 5 * NS;

int64_t mono_start_ns = 0;
int64_t tod_start_ns = 0;

int64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * NS + ts.tv_nsec;
}

int64_t ticks_to_ns(uint32_t ticks) { return (int64_t)((double)ticks * 65536.0 / 1193182.0 * 1e9); }

void on_signal(int sig) {
    int saved = errno;
    switch (sig) {
    case SIGINT: sig_break = 1; break;
    case SIGWINCH: sig_winch = 1; break;
    case SIGTSTP: sig_tstp = 1; break;
    case SIGCONT: sig_cont = 1; break;
    default:
        if (!sig_exit) sig_exit = sig;
        break;
    }
    char c = 0;
    if (wake_fd[1] >= 0) (void)!write(wake_fd[1], &c, 1);
    errno = saved;
}

void put_back_flags() {
    if (in_flags >= 0) fcntl(IN_FD, F_SETFL, in_flags);
    if (out_flags >= 0) fcntl(OUT_FD, F_SETFL, out_flags);
}

void clear_nonblock() {
    if (in_flags < 0) in_flags = fcntl(IN_FD, F_GETFL);
    if (out_flags < 0) out_flags = fcntl(OUT_FD, F_GETFL);
    if (in_flags >= 0) fcntl(IN_FD, F_SETFL, in_flags & ~O_NONBLOCK);
    if (out_flags >= 0) fcntl(OUT_FD, F_SETFL, out_flags & ~O_NONBLOCK);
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
    if (modes_found) tcsetattr(IN_FD, TCSANOW, &shell_modes);
    if (term_active) {
        term_active = 0;
        write_all(OUT_FD, reset_seq, reset_len);
    }
    put_back_flags();
    size_t n = held_len;
    held_len = 0;
    write_all(OUT_FD, held, n);
}

// Puts the terminal back, then dies as the signal would have made us, so a
// core dump is still made.
void on_crash(int sig) {
    restore_in_haste();
    signal(sig, SIG_DFL);
    raise(sig);
}

ssize_t hold_write(void*, const char* buf, size_t n) {
    size_t len = held_len, room = sizeof held - len, k = n < room ? n : room;
    std::memcpy(held + len, buf, k);
    held_len = len + k;
    return (ssize_t)n;
}

// Standard output through the held buffer, unbuffered in stdio itself so
// that everything written is in `held` at once.
void hold_stdout() {
    cookie_io_functions_t io = {nullptr, hold_write, nullptr, nullptr};
    FILE* f = fopencookie(nullptr, "w", io);
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::fflush(stdout);
    real_stdout = stdout;
    stdout = f;
}

void release_held() {
    std::fflush(stdout);
    size_t n = held_len;
    held_len = 0;
    write_all(OUT_FD, held, n);
}

void catch_signal(int sig, void (*fn)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void put_raw(const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t w = write(OUT_FD, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

void add_reset_text(const char* s) {
    size_t n = std::strlen(s);
    if (reset_len + n >= sizeof reset_seq) return;
    std::memcpy(reset_seq + reset_len, s, n);  // NOLINT(bugprone-not-null-terminated-result): sent by length
    reset_len += n;
}

void add_reset(const char* cap) {
    const char* s = tigetstr(cap);
    if (!s || s == (char*)-1) return;
    // Without its padding ("$<2>"), which only tputs understands.
    for (; *s && reset_len < sizeof reset_seq; ++s) {
        const char* end = s[0] == '$' && s[1] == '<' ? std::strchr(s, '>') : nullptr;
        if (end) s = end;
        else reset_seq[reset_len++] = *s;
    }
}

// The terminal as it was found: modes, colours, normal screen, cursor.
void restore_terminal() {
    if (!term_active) return;
    term_active = 0;
    endwin();
    if (xterm_meta) put_raw(META_ESC_BACK);
    tcsetattr(IN_FD, TCSADRAIN, &shell_modes);
    put_back_flags();
}

// Once the terminal is back: the program's held lines, then the outcome
// line unless the screen still shows it.
void hand_back(bool outcome_shown) {
    release_held();
    if (real_stdout) stdout = real_stdout;
    std::string line = con_outcome_text();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!outcome_shown && !line.empty()) {
        line += '\n';
        write_all(OUT_FD, line.data(), line.size());
    }
}

void restore_at_exit() {
    if (!term_active) return;
    restore_terminal();
    hand_back(false);
}

// Where the terminal has no second screen the last screen stays, and the
// shell's prompt must start below it, not over its bottom row (which
// ncurses would also clear on leaving).
void leave_screen_below() {
    if (alt_screen || !term_active || LINES > CON_ROWS) return;
    move(LINES - 1, 0);
    refresh();
    write_all(fileno(screen_out), "\r\n", 2);
}

void apply_modes() {
    struct termios t;
    if (tcgetattr(IN_FD, &t) != 0) return;
    t.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | IGNBRK | PARMRK);
    // A Break on the line still raises SIGINT, which acts as Ctrl-Break.
    t.c_iflag |= BRKINT;
    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN | ISIG);
    if (break_on) t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(IN_FD, TCSANOW, &t);
    def_prog_mode();
}

// ---- output ----------------------------------------------------------

short curses_colour(int pc) {
    static const short order[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return order[pc & 7];
}

// Rendering of one attribute byte; `blank` when its text cannot be seen.
struct Look {
    attr_t attr = A_NORMAL;
    short pair = 0;
    bool blank = false;
};

Look look_of(uint8_t a) {
    Look l;
    int fg = a & 15, bg = (a >> 4) & 7;
    if (mono) {
        // The monochrome adapter: black on white is reverse, black on black
        // invisible, blue underlined; intensity is bold.
        if ((fg & 7) == 0 && bg == 7) {
            l.attr = A_REVERSE;
        } else if ((fg & 7) == 0 && bg == 0) {
            l.blank = true;
            return l;
        } else {
            if ((fg & 7) == 1 && bg == 0) l.attr |= A_UNDERLINE;
            if (fg & 8) l.attr |= A_BOLD;
        }
        if (a & 0x80) l.attr |= A_BLINK;
        return l;
    }
    if (a & 0x80) l.attr |= A_BLINK;
    short cf, cb = curses_colour(bg);
    if (colours16) {
        cf = (short)(curses_colour(fg) + (fg & 8));
        l.pair = (short)(1 + bg * 16 + fg);
    } else {
        cf = curses_colour(fg);
        if (fg & 8) l.attr |= A_BOLD;
        l.pair = (short)(bg * 8 + (fg & 7));
        if (l.pair == 0) {
            // Pair 0 is the terminal's own. Black on black is blank text on
            // a black ground; grey on black is dim white.
            l.pair = 7;
            cf = COLOR_WHITE;
            if (fg & 8)
                l.attr = (l.attr & ~A_BOLD) | A_DIM;
            else
                l.blank = true;
        }
    }
    if (!pair_made[l.pair]) {
        init_pair(l.pair, cf, cb);
        pair_made[l.pair] = true;
    }
    return l;
}

void draw_row(int r) {
    const uint8_t* cell = con_screen + r * CON_COLS * 2;
    if (utf8) {
        cchar_t line[CON_COLS];
        for (int c = 0; c < CON_COLS; ++c) {
            Look l = look_of(cell[c * 2 + 1]);
            wchar_t w[2] = {l.blank ? L' ' : glyph[cell[c * 2]], 0};
            setcchar(&line[c], w, l.attr, l.pair, nullptr);
        }
        mvadd_wchnstr(r, 0, line, CON_COLS);
    } else {
        chtype line[CON_COLS];
        for (int c = 0; c < CON_COLS; ++c) {
            uint8_t ch = cell[c * 2];
            Look l = look_of(cell[c * 2 + 1]);
            chtype g = ' ';
            if (!l.blank) {
                char acs = cp437_acs(ch);
                g = acs ? NCURSES_ACS(acs) : (chtype)(unsigned char)cp437_ascii(ch);
            }
            line[c] = g | l.attr | COLOR_PAIR(l.pair);
        }
        mvaddchnstr(r, 0, line, CON_COLS);
    }
}

void show_notice() {
    erase();
    char size[64];
    std::snprintf(size, sizeof size, "this terminal is %d x %d.", COLS, LINES);
    const char* lines[] = {"KORVANTA needs 80 x 25,", size, "Make it larger to go on,", "or press Alt-X to end."};
    for (int i = 0; i < 4 && i < LINES; ++i) mvaddnstr(i, 0, lines[i], COLS);
    curs_set(0);
    shown_visible = 0;
    move(0, 0);
    refresh();
}

void present_screen() {
    if (!term_active) return;
    InCurses working;
    if (LINES < CON_ROWS || COLS < CON_COLS) {
        if (!too_small || redraw_all) show_notice();
        too_small = true;
        redraw_all = false;
        return;
    }
    if (too_small || redraw_all) {
        erase();
        clearok(curscr, TRUE);
        too_small = false;
        redraw_all = true;
        shown_visible = -1;
    }
    bool changed = redraw_all;
    for (int r = 0; r < CON_ROWS; ++r) {
        size_t off = (size_t)r * CON_COLS * 2;
        if (redraw_all || std::memcmp(shown + off, con_screen + off, CON_COLS * 2) != 0) {
            draw_row(r);
            std::memcpy(shown + off, con_screen + off, CON_COLS * 2);
            changed = true;
        }
    }
    redraw_all = false;
    int row, col;
    con_get_cursor(&row, &col);
    int visible = row >= 0 && row < CON_ROWS && col >= 0 && col < CON_COLS;
    if (!changed && row == shown_row && col == shown_col && visible == shown_visible) return;
    if (visible != shown_visible) curs_set(visible ? 1 : 0);
    if (visible) move(row, col);
    shown_row = row, shown_col = col, shown_visible = visible;
    refresh();
}

// ---- input and signals -------------------------------------------------

void resize() {
    InCurses working;
    struct winsize ws;
    if (ioctl(OUT_FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    redraw_all = true;
}

void suspend() {
    restore_terminal();
    release_held();
    catch_signal(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    // Continued: back to the program's modes and a full repaint.
    catch_signal(SIGTSTP, on_signal, SA_RESTART);
    clear_nonblock();
    term_active = 1;
    if (xterm_meta) put_raw(META_ESC_ON);
    reset_prog_mode();
    redraw_all = true;
}

// Acts on what the signal handlers noted. True when the screen must be
// drawn again.
bool service() {
    if (sig_exit) con_exit(128 + sig_exit);
    bool again = false;
    if (sig_tstp) {
        sig_tstp = 0;
        suspend();
        again = true;
    }
    if (sig_cont) {
        sig_cont = 0;
        if (term_active) reset_prog_mode();
        redraw_all = again = true;
    }
    if (sig_winch) {
        sig_winch = 0;
        resize();
        again = true;
    }
    return again;
}

void collect() {
    std::string k = decoder.take();
    bool warn = decoder.take_dropped() > 0;
    if (too_small) {
        // Behind the notice keys would act blind: only Alt-X is taken, and
        // it ends the program.
        for (size_t i = 0; i < k.size(); ++i) {
            if (k[i] == 0 && i + 1 < k.size() && (uint8_t)k[++i] == SC_ALT_X) leave_wanted = true;
            else warn = true;
        }
        k.clear();
    }
    for (char c : k) warn |= !keys.push_back((uint8_t)c);
    if (warn && term_active) beep();
}

void read_input() {
    uint8_t buf[256];
    ssize_t n = read(IN_FD, buf, sizeof buf);
    if (n > 0) {
        int64_t now = mono_ns();
        if (decoder.pending() && now - last_byte_ns >= esc_delay_ns) decoder.expire();
        decoder.feed(buf, (size_t)n);
        last_byte_ns = now;
        collect();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        decoder.expire();
        collect();
        input_eof = true;
    }
}

void drain_wake() {
    char buf[64];
    while (read(wake_fd[0], buf, sizeof buf) > 0) {
    }
}

// Ctrl-Break noted by the SIGINT handler: the kit's handler runs here, in
// normal context, and the key reader then gets the pair 0, 0.
void take_break() {
    if (!sig_break) return;
    sig_break = 0;
    if (too_small) {
        leave_wanted = true;
        return;
    }
    con_call_break_handler();
    keys.push_back(0);
    keys.push_back(0);
}

void take_leave() {
    if (!leave_wanted) return;
    leave_wanted = false;
    con_call_leave_handler();
}

bool key_ready() { return !too_small && !keys.empty(); }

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
        if (input_eof && keys.empty()) con_exit(CON_EXIT_EOF);
        int64_t now = mono_ns();
        if (deadline >= 0 && now >= deadline) return false;
        int64_t wait = deadline >= 0 ? deadline - now : -1;
        if (decoder.pending()) {
            int64_t left = last_byte_ns + esc_delay_ns - now;
            if (left <= 0) {
                decoder.expire();
                collect();
                continue;
            }
            if (wait < 0 || left < wait) wait = left;
        }
        int timeout = wait < 0 ? -1 : (int)((wait + 999999) / 1000000);
        struct pollfd fds[2] = {{wake_fd[0], POLLIN, 0}, {IN_FD, POLLIN, 0}};
        // Enough keys read ahead: the rest wait in the terminal's queue.
        nfds_t n = input_eof || keys.size() >= KEY_ROOM ? 1 : 2;
        int r = poll(fds, n, timeout);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            input_eof = true;
            continue;
        }
        if (fds[0].revents) drain_wake();
        if (n == 2 && fds[1].revents) read_input();
    }
}

// Waits for the printer to take more, as a PC waits for a busy printer:
// until the deadline passes, a signal ends the program, or Ctrl-Break
// (which the key reader then gets) stops the page.
bool wait_printer(int64_t deadline) {
    for (;;) {
        service();
        if (sig_break) return false;
        int64_t left = deadline - mono_ns();
        if (left <= 0) return false;
        struct pollfd fds[2] = {{wake_fd[0], POLLIN, 0}, {prn_fd, POLLOUT, 0}};
        int r = poll(fds, 2, (int)((left + 999999) / 1000000));
        if (r < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (r <= 0) continue;
        if (fds[0].revents) drain_wake();
        if (fds[1].revents) return true;  // writable, or an error the write tells
    }
}

class Terminal : public ConBackend {
public:
    void present() override { present_screen(); }

    bool kbhit() override {
        if (service()) present_screen();
        take_break();
        if ((too_small || keys.empty()) && !input_eof) {
            struct pollfd fd = {IN_FD, POLLIN, 0};
            if (poll(&fd, 1, 0) > 0) read_input();
            if (decoder.pending() && mono_ns() - last_byte_ns >= esc_delay_ns) {
                decoder.expire();
                collect();
            }
        }
        take_leave();
        return key_ready();
    }

    uint8_t getch() override {
        present_screen();
        pump(-1, true);
        uint8_t k = keys.front();
        keys.pop_front();
        return k;
    }

    bool wait_key(uint32_t ticks) override {
        present_screen();
        return pump(mono_ns() + ticks_to_ns(ticks), true);
    }

    void sleep(uint32_t ticks) override {
        present_screen();
        pump(mono_ns() + ticks_to_ns(ticks), false);
    }

    uint32_t ticks() override {
        int64_t tod = (tod_start_ns + (mono_ns() - mono_start_ns)) % (86400 * NS);
        // microseconds keep the product within 64 bits
        int64_t t = tod / 1000 * 1193182 / (65536LL * 1000000);
        return (uint32_t)(t % DAY_TICKS);
    }

    void date(int* y, int* m, int* d) override {
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        *y = tm.tm_year + 1900;
        *m = tm.tm_mon + 1;
        *d = tm.tm_mday;
    }

    bool disk_free(uint64_t* avail, uint64_t* total) override {
        struct statvfs s;
        if (statvfs(".", &s) != 0) {
            *avail = *total = 0;
            return false;
        }
        *avail = (uint64_t)s.f_bavail * s.f_frsize;
        *total = (uint64_t)s.f_blocks * s.f_frsize;
        return true;
    }

    int64_t free_memory() override {
        if (FILE* f = std::fopen("/proc/meminfo", "r")) {
            char line[128];
            long long kb = -1;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
            std::fclose(f);
            if (kb >= 0) return (int64_t)kb * 1024;
        }
        long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        return pages > 0 && size > 0 ? (int64_t)pages * size : 0;
    }

    void tone(int divisor) override {
        if (divisor != 0 && tone_divisor == 0 && term_active) beep();
        tone_divisor = divisor;
    }

    bool prn_open() override {
        prn_close();
        const char* name = std::getenv("KORVANTA_PRINTER");
        if (!name || !*name) name = "korvanta.prn";
        // Never waits here: a FIFO that no program reads is a printer off line.
        prn_fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
        if (prn_fd < 0) return false;
        struct stat st;
        prn_regular = fstat(prn_fd, &st) == 0 && S_ISREG(st.st_mode);
        return true;
    }

    bool prn_write(const uint8_t* data, size_t n) override {
        if (prn_fd < 0) return false;
        int64_t deadline = mono_ns() + PRN_TIMEOUT_NS;
        size_t done = 0;
        while (done < n) {
            off_t start = prn_regular ? lseek(prn_fd, 0, SEEK_END) : -1;
            ssize_t k = write(prn_fd, data + done, n - done);
            if (k > 0) {
                done += (size_t)k;
                // A file takes a page whole or the disc is full; the rest
                // written later could land after another program's page.
                // What the file took of it goes again.
                if (prn_regular && done < n) {
                    if (start >= 0) (void)!ftruncate(prn_fd, start);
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

    void prn_close() override {
        if (prn_fd >= 0) close(prn_fd);
        prn_fd = -1;
    }

    int get_break() override { return brk_at_start; }

    void set_break(int on) override {
        break_on = on != 0;
        if (term_active) apply_modes();
    }

    int end_signal() override { return sig_exit; }
    int video_mode() override { return mode; }
    void set_video_mode(int m) override { mode = m; }

    [[noreturn]] void finish(int code) override {
        prn_close();
        // A terminal without a second screen keeps this last screen, the
        // outcome on its bottom row.
        bool shown = false;
        if (!sig_exit && term_active) {
            present_screen();
            shown = !alt_screen && !too_small;
        }
        leave_screen_below();
        restore_terminal();
        hand_back(shown);
        std::exit(code);
    }
};

Terminal backend;

// Nothing is drawn or buffered yet; _exit also spares us what a failed
// newterm leaves allocated.
[[noreturn]] void fail(const char* what, const char* detail, const char* remedy = "", int code = 202) {
    if (modes_found) tcsetattr(IN_FD, TCSANOW, &shell_modes);
    put_back_flags();
    std::fprintf(stderr, "korvanta: %s%s%s\n", what, detail, remedy);
    std::fflush(stderr);
    _exit(code);
}

[[noreturn]] void fail_errno(const char* what) {
    int e = errno;
    fail(what, ": ", std::strerror(e), e == ENOMEM ? CON_EXIT_NO_MEMORY : 202);
}

// The terminal put back in haste and the shortage said on standard error.
[[noreturn]] void end_short_of_memory() {
    restore_in_haste();
    const char text[] = "korvanta: not enough memory\n";
    write_all(STDERR_FILENO, text, sizeof text - 1);
    _exit(CON_EXIT_NO_MEMORY);
}

// An exit while ncurses works is its own: it ends the process itself
// (exit 1, with a message of its own) when one of its allocations fails.
void exit_in_curses() {
    if (in_curses) end_short_of_memory();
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

void build_glyphs() {
    for (int b = 0; b < 256; ++b) {
        wchar_t w = (wchar_t)cp437_unicode[b];
        // A glyph the locale cannot show in one cell gets its stand-in.
        if (wcwidth(w) != 1) w = (wchar_t)(unsigned char)cp437_ascii((uint8_t)b);
        glyph[b] = w;
    }
}

void start_clock() {
    timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    mono_start_ns = mono_ns();
    struct tm tm;
    localtime_r(&real.tv_sec, &tm);
    tod_start_ns = ((int64_t)tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * NS + real.tv_nsec;
}

// Both ends must be a terminal; its modes as found are what every ending
// puts back, and whether it interrupts on Ctrl-C is the break setting found.
void check_terminal() {
    if (!isatty(IN_FD) || !isatty(OUT_FD))
        fail("standard input and output must be a terminal", "");
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(IN_FD, &shell_modes) != 0) fail_errno("cannot read the terminal's modes");
    modes_found = 1;
    brk_at_start = (shell_modes.c_lflag & ISIG) ? 1 : 0;
}

// Every signal whose default would end the program ends it in order
// (128 + n) at the next wait; these are installed before newterm, so that
// ncurses leaves them to us.
void catch_ending_signals() {
    if (pipe2(wake_fd, O_NONBLOCK | O_CLOEXEC) != 0) fail_errno("cannot set up the input");
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                    SIGPROF, SIGIO, SIGPWR, SIGSTKFLT})
        catch_signal(sig, on_signal, SA_RESTART);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, on_signal, SA_RESTART);
    // A write past a file-size limit, or to a printer whose reader has gone,
    // then fails with an error the program reports.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

// newterm on a stream of its own, with a failure told apart as a shortage
// or an unknown terminal type (newterm itself says only "unknown").
void open_terminal(const char* term) {
    clear_nonblock();
    // ncurses writes through a stream of its own; the program's own lines to
    // standard output are held until the terminal is restored.
    int fd = fcntl(OUT_FD, F_DUPFD_CLOEXEC, 0);
    screen_out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!screen_out) fail_errno("cannot open the terminal");
    // newterm reads the terminal's description from a file and says no more
    // than "unknown" whatever went wrong: make sure it has a descriptor.
    int spare = fcntl(IN_FD, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) fail_errno("cannot read the terminal's description");
    close(spare);
    errno = 0;
    scr = newterm(term, screen_out, stdin);
    if (!scr) {
        bool short_of_memory = errno == ENOMEM;
        if (void* probe = std::malloc(64 << 10)) std::free(probe);
        else short_of_memory = true;
        if (short_of_memory) {
            errno = ENOMEM;
            fail_errno("cannot open the terminal");
        }
        fail("unknown terminal type: ", term, "; try TERM=xterm-256color");
    }
}

// A terminal that cannot place the cursor (such as "dumb") would show only
// a jumble: refused before anything is drawn. One without a second screen
// keeps the last screen at the end.
void check_description(const char* term) {
    const char* cup = tigetstr("cup");
    if (!cup || cup == (char*)-1) {
        fail("this terminal type cannot place the cursor: ", term, "; try TERM=xterm-256color");
    }
    const char* smcup = tigetstr("smcup");
    alt_screen = smcup && smcup != (char*)-1 && *smcup;
}

// Every byte reaches the program as typed: no echo, no line editing, no
// translation, and ncurses' own key handling off (the decoder reads keys).
void set_modes() {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    apply_modes();
}

// Colour unless the terminal has none or the user asked for none (NO_COLOR);
// the video mode the kit sees follows: 7 monochrome, 3 colour.
void choose_colours() {
    mono = !has_colors();
    if (const char* nc = std::getenv("NO_COLOR"); nc && *nc) mono = true;
    if (!mono && start_color() == ERR) mono = true;
    colours16 = !mono && COLORS >= 16 && COLOR_PAIRS > 128;
    mode = mono ? 7 : 3;
}

// The decoder learns what this terminal's entry says its keys send, and the
// escape delay the user set (ESCDELAY, in milliseconds, as ncurses reads it).
void learn_keys() {
    const char* kbs = tigetstr("kbs");
    if (kbs && kbs != (char*)-1 && kbs[0] == K_BS && kbs[1] == 0) decoder.set_backspace(K_BS);
    decoder.set_utf8(utf8);
    // Shifted, Ctrl and Alt function keys as the terminal's entry names them:
    // kf13 on are Shift-F1 to F10, kf25 on Ctrl-, kf49 on Alt-.
    const struct {
        int first;
        uint8_t scan;
    } groups[] = {{13, SC_SHIFT_F1}, {25, SC_CTRL_F1}, {49, SC_ALT_F1}};
    for (auto g : groups) {
        for (int i = 0; i < 10; ++i) {
            char cap[8];
            std::snprintf(cap, sizeof cap, "kf%d", g.first + i);
            const char* s = tigetstr(cap);
            if (s && s != (char*)-1) decoder.add_key(s, (uint8_t)(g.scan + i));
        }
    }
    if (const char* d = std::getenv("ESCDELAY")) {
        char* end;
        long ms = std::strtol(d, &end, 10);
        if (end != d && *end == 0 && ms >= 0 && ms <= 10000) esc_delay_ns = ms * 1000000LL;
    }
}

// What the crash handler writes to put the terminal back, made now, while
// terminfo may still be asked. Terminals that call themselves xterm take
// mode 1036; others are not sent it.
void prepare_reset(const char* term) {
    xterm_meta = std::strncmp(term, "xterm", 5) == 0;
    if (xterm_meta) add_reset_text(META_ESC_BACK);
    add_reset("rmcup");
    add_reset("sgr0");
    add_reset("cnorm");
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

}  // namespace

void con_use_terminal() {
    reserve = std::malloc(RESERVE_BYTES);
    next_terminate = std::set_terminate(on_terminate);
    check_terminal();
    catch_faults();
    InCurses working;
    std::atexit(exit_in_curses);
    catch_ending_signals();

    const char* term = std::getenv("TERM");
    if (!term || !*term) fail("the terminal type is not set", "", "; try TERM=xterm-256color");
    open_terminal(term);
    check_description(term);
    hold_stdout();
    set_modes();
    choose_colours();
    learn_keys();
    prepare_reset(term);
    build_glyphs();
    start_clock();

    term_active = 1;
    if (xterm_meta) put_raw(META_ESC_ON);
    std::atexit(restore_at_exit);
    con_set_backend(&backend);
    present_screen();
}
