// The console over a real terminal, through ncursesw for output. Input is
// read from the terminal directly and decoded by KeyDecoder, so the program
// sees PC key pairs whatever the terminal sends.
#include <curses.h>
#undef getch  // the backend's own getch
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace {

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
constexpr int64_t NS = 1000000000;
constexpr int64_t DAY_TICKS = 0x1800B0;

// Set by signal handlers, acted on at the next wait or key read.
volatile sig_atomic_t sig_exit = 0;
volatile sig_atomic_t sig_break = 0;
volatile sig_atomic_t sig_winch = 0;
volatile sig_atomic_t sig_tstp = 0;
volatile sig_atomic_t sig_cont = 0;
int wake_fd[2] = {-1, -1};  // self-pipe: a signal wakes the poll at once

// What the crash handler needs, prepared while it was safe to.
volatile sig_atomic_t term_active = 0;
struct termios shell_modes;
char reset_seq[256];
size_t reset_len = 0;

SCREEN* scr = nullptr;
FILE* screen_out = nullptr;
bool utf8 = false;
bool mono = false;
bool colours16 = false;
int mode = 3;
int brk_at_start = 1;
bool break_on = false;
int64_t esc_delay_ns = 25 * 1000000LL;

KeyDecoder decoder;
std::deque<uint8_t> keys;
bool input_eof = false;
int64_t last_byte_ns = 0;

bool too_small = false;
bool redraw_all = true;
uint8_t shown[sizeof con_screen];
int shown_row = -1, shown_col = -1, shown_visible = -1;
bool pair_made[129];
wchar_t glyph[256];

int tone_divisor = 0;
int prn_fd = -1;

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

// Only async-signal-safe calls: put the terminal back, then die as the
// signal would have made us.
void on_crash(int sig) {
    if (term_active) {
        tcsetattr(IN_FD, TCSANOW, &shell_modes);
        (void)!write(OUT_FD, reset_seq, reset_len);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_signal(int sig, void (*fn)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void add_reset(const char* cap) {
    const char* s = tigetstr(cap);
    if (!s || s == (char*)-1) return;
    size_t n = std::strlen(s);
    if (reset_len + n >= sizeof reset_seq) return;
    std::memcpy(reset_seq + reset_len, s, n);  // NOLINT(bugprone-not-null-terminated-result): sent by length
    reset_len += n;
}

// The terminal as it was found: modes, colours, normal screen, cursor.
void restore_terminal() {
    if (!term_active) return;
    term_active = 0;
    endwin();
    tcsetattr(IN_FD, TCSADRAIN, &shell_modes);
}

void write_outcome() {
    // The program's own lines to standard output were held back until now.
    std::fflush(stdout);
    std::string line = con_outcome_text();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void restore_at_exit() {
    if (!term_active) return;
    restore_terminal();
    write_outcome();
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
    const char* lines[] = {"KORVANTA needs a terminal of", "at least 80 x 25 characters.",
                           "Please make this one larger."};
    for (int i = 0; i < 3 && i < LINES; ++i) mvaddnstr(i, 0, lines[i], COLS);
    curs_set(0);
    shown_visible = 0;
    move(0, 0);
    refresh();
}

void present_screen() {
    if (!term_active) return;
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
    struct winsize ws;
    if (ioctl(OUT_FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    redraw_all = true;
}

void suspend() {
    restore_terminal();
    std::fflush(stdout);
    catch_signal(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    // Continued: back to the program's modes and a full repaint.
    catch_signal(SIGTSTP, on_signal, SA_RESTART);
    term_active = 1;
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
    keys.insert(keys.end(), k.begin(), k.end());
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
    con_call_break_handler();
    keys.push_back(0);
    keys.push_back(0);
}

bool key_ready() { return !too_small && !keys.empty(); }

// Reads what the terminal sends until a key is ready (for a key poll) or the
// deadline (a monotonic time; -1 none) has passed. Sleeps in poll().
bool pump(int64_t deadline, bool for_key) {
    for (;;) {
        if (service()) present_screen();
        if (for_key) {
            take_break();
            if (key_ready()) return true;
        }
        if (input_eof && keys.empty()) con_exit(CON_EXIT_EOF);
        int64_t now = mono_ns();
        if (deadline >= 0 && now >= deadline) return false;
        int64_t wait = deadline >= 0 ? deadline - now : -1;
        if (decoder.pending() && !too_small) {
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
        // While the terminal is too small, typed keys wait in its queue.
        nfds_t n = too_small || input_eof ? 1 : 2;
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

class Terminal : public ConBackend {
public:
    void present() override { present_screen(); }

    bool kbhit() override {
        if (service()) present_screen();
        take_break();
        if (!too_small && keys.empty() && !input_eof) {
            struct pollfd fd = {IN_FD, POLLIN, 0};
            if (poll(&fd, 1, 0) > 0) read_input();
            if (decoder.pending() && mono_ns() - last_byte_ns >= esc_delay_ns) {
                decoder.expire();
                collect();
            }
        }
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
        prn_fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        return prn_fd >= 0;
    }

    bool prn_put(uint8_t ch) override {
        if (prn_fd < 0) return false;
        // Unbuffered, so a failing device is known at the byte it fails.
        for (;;) {
            ssize_t n = write(prn_fd, &ch, 1);
            if (n == 1) return true;
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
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

    int video_mode() override { return mode; }
    void set_video_mode(int m) override { mode = m; }

    [[noreturn]] void finish(int code) override {
        prn_close();
        // A terminal without an alternate screen keeps this last screen.
        if (!sig_exit) present_screen();
        restore_terminal();
        write_outcome();
        std::exit(code);
    }
};

Terminal backend;

// Nothing is drawn or buffered yet; _exit also spares us what a failed
// newterm leaves allocated.
[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "korvanta: %s%s\n", what, detail);
    std::fflush(stderr);
    _exit(202);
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

}  // namespace

void con_use_terminal() {
    if (!isatty(IN_FD) || !isatty(OUT_FD))
        fail("standard input and output must be a terminal", "");
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(IN_FD, &shell_modes) != 0) fail("cannot read the terminal's modes", "");
    brk_at_start = (shell_modes.c_lflag & ISIG) ? 1 : 0;

    if (pipe2(wake_fd, O_NONBLOCK | O_CLOEXEC) != 0) fail("cannot set up the input", "");
    // Installed before newterm, so that ncurses leaves these signals to us.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT})
        catch_signal(sig, on_signal, SA_RESTART);
    // A write past a file-size limit then fails with an error the save reports.
    signal(SIGXFSZ, SIG_IGN);

    const char* term = std::getenv("TERM");
    if (!term || !*term) fail("the terminal type is not set (TERM)", "");
    // ncurses writes through a stream of its own; the program's own lines to
    // standard output wait in its buffer until the terminal is restored.
    int fd = fcntl(OUT_FD, F_DUPFD_CLOEXEC, 0);
    screen_out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!screen_out) fail("cannot open the terminal", "");
    scr = newterm(term, screen_out, stdin);
    if (!scr) {
        std::fclose(screen_out);
        fail("unknown terminal type: ", term);
    }
    // A terminal that cannot place the cursor (such as "dumb") would show
    // only a jumble: refuse it before anything is drawn.
    const char* cup = tigetstr("cup");
    if (!cup || cup == (char*)-1) {
        tcsetattr(IN_FD, TCSANOW, &shell_modes);
        fail("this terminal type cannot place the cursor: ", term);
    }
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    apply_modes();

    mono = !has_colors();
    if (const char* nc = std::getenv("NO_COLOR"); nc && *nc) mono = true;
    if (!mono && start_color() == ERR) mono = true;
    colours16 = !mono && COLORS >= 16 && COLOR_PAIRS > 128;
    mode = mono ? 7 : 3;

    const char* kbs = tigetstr("kbs");
    if (kbs && kbs != (char*)-1 && kbs[0] == 8 && kbs[1] == 0) decoder.set_backspace(8);
    decoder.set_utf8(utf8);
    // Shifted, Ctrl and Alt function keys as the terminal's entry names them:
    // kf13 on are Shift-F1 to F10, kf25 on Ctrl-, kf49 on Alt-.
    const struct {
        int first;
        uint8_t scan;
    } groups[] = {{13, 0x54}, {25, 0x5E}, {49, 0x68}};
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

    add_reset("rmcup");
    add_reset("sgr0");
    add_reset("cnorm");
    build_glyphs();
    start_clock();

    term_active = 1;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        catch_signal(sig, on_crash, SA_RESETHAND);
    std::atexit(restore_at_exit);
    con_set_backend(&backend);
    present_screen();
}
