// Setting the terminal up and handing it back: its modes, ncurses on a
// stream of its own, the held standard output, suspending and resuming.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/cp437.h"
#include "platform/term_internal.h"

namespace term {

namespace {

void clear_nonblock() {
    if (rest.in_flags < 0) rest.in_flags = fcntl(IN_FD, F_GETFL);
    if (rest.out_flags < 0) rest.out_flags = fcntl(OUT_FD, F_GETFL);
    if (rest.in_flags >= 0) fcntl(IN_FD, F_SETFL, rest.in_flags & ~O_NONBLOCK);
    if (rest.out_flags >= 0) fcntl(OUT_FD, F_SETFL, rest.out_flags & ~O_NONBLOCK);
}

ssize_t hold_write(void*, const char* buf, size_t n) {
    size_t len = rest.held_len, room = sizeof rest.held - len, k = n < room ? n : room;
    std::memcpy(rest.held + len, buf, k);
    rest.held_len = len + k;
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
    rest.real_stdout = stdout;
    stdout = f;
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
    if (rest.seq_len + n >= sizeof rest.seq) return;
    std::memcpy(rest.seq + rest.seq_len, s, n);  // NOLINT(bugprone-not-null-terminated-result): sent by length
    rest.seq_len += n;
}

void add_reset(const char* cap) {
    const char* s = tigetstr(cap);
    if (!s || s == (char*)-1) return;
    // Without its padding ("$<2>"), which only tputs understands.
    for (; *s && rest.seq_len < sizeof rest.seq; ++s) {
        const char* end = s[0] == '$' && s[1] == '<' ? std::strchr(s, '>') : nullptr;
        if (end) s = end;
        else rest.seq[rest.seq_len++] = *s;
    }
}

}  // namespace

void release_held() {
    std::fflush(stdout);
    size_t n = rest.held_len;
    rest.held_len = 0;
    write_all(OUT_FD, rest.held, n);
}

// The terminal as it was found: modes, colours, normal screen, cursor.
void restore_terminal() {
    if (!rest.active) return;
    rest.active = 0;
    endwin();
    if (rest.xterm_meta) put_raw(META_ESC_BACK);
    tcsetattr(IN_FD, TCSADRAIN, &rest.shell_modes);
    put_back_flags();
}

// Once the terminal is back: the program's held lines, then the outcome
// line unless the screen still shows it.
void hand_back(bool outcome_shown) {
    release_held();
    if (rest.real_stdout) stdout = rest.real_stdout;
    std::string line = con_outcome_text();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!outcome_shown && !line.empty()) {
        line += '\n';
        write_all(OUT_FD, line.data(), line.size());
    }
}

namespace {

void restore_at_exit() {
    if (!rest.active) return;
    restore_terminal();
    hand_back(false);
}

void build_glyphs() {
    for (int b = 0; b < 256; ++b) {
        wchar_t w = (wchar_t)cp437_unicode[b];
        // A glyph the locale cannot show in one cell gets its stand-in.
        if (wcwidth(w) != 1) w = (wchar_t)(unsigned char)cp437_ascii((uint8_t)b);
        scrn.glyph[b] = w;
    }
}

// Both ends must be a terminal; its modes as found are what every ending
// puts back, and whether it interrupts on Ctrl-C is the break setting found.
void check_terminal() {
    if (!isatty(IN_FD) || !isatty(OUT_FD)) fail("standard input and output must be a terminal", "");
    std::setlocale(LC_CTYPE, "");
    scrn.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(IN_FD, &rest.shell_modes) != 0) fail_errno("cannot read the terminal's modes");
    rest.modes_found = 1;
    inp.brk_at_start = (rest.shell_modes.c_lflag & ISIG) ? 1 : 0;
}

// newterm on a stream of its own, with a failure told apart as a shortage
// or an unknown terminal type (newterm itself says only "unknown").
void open_terminal(const char* term) {
    clear_nonblock();
    // ncurses writes through a stream of its own; the program's own lines to
    // standard output are held until the terminal is restored.
    int fd = fcntl(OUT_FD, F_DUPFD_CLOEXEC, 0);
    scrn.out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!scrn.out) fail_errno("cannot open the terminal");
    // newterm reads the terminal's description from a file and says no more
    // than "unknown" whatever went wrong: make sure it has a descriptor.
    int spare = fcntl(IN_FD, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) fail_errno("cannot read the terminal's description");
    close(spare);
    errno = 0;
    scrn.scr = newterm(term, scrn.out, stdin);
    if (!scrn.scr) {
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
    scrn.alt_screen = smcup && smcup != (char*)-1 && *smcup;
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
    scrn.mono = !has_colors();
    if (const char* nc = std::getenv("NO_COLOR"); nc && *nc) scrn.mono = true;
    if (!scrn.mono && start_color() == ERR) scrn.mono = true;
    scrn.colours16 = !scrn.mono && COLORS >= 16 && COLOR_PAIRS > 128;
    scrn.mode = scrn.mono ? 7 : 3;
}

// The decoder learns what this terminal's entry says its keys send, and the
// escape delay the user set (ESCDELAY, in milliseconds, as ncurses reads it).
void learn_keys() {
    const char* kbs = tigetstr("kbs");
    if (kbs && kbs != (char*)-1 && kbs[0] == K_BS && kbs[1] == 0) inp.decoder.set_backspace(K_BS);
    inp.decoder.set_utf8(scrn.utf8);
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
            if (s && s != (char*)-1) inp.decoder.add_key(s, (uint8_t)(g.scan + i));
        }
    }
    if (const char* d = std::getenv("ESCDELAY")) {
        char* end;
        long ms = std::strtol(d, &end, 10);
        if (end != d && *end == 0 && ms >= 0 && ms <= 10000) inp.esc_delay_ns = ms * 1000000LL;
    }
}

// What the crash handler writes to put the terminal back, made now, while
// terminfo may still be asked. Terminals that call themselves xterm take
// mode 1036; others are not sent it.
void prepare_reset(const char* term) {
    rest.xterm_meta = std::strncmp(term, "xterm", 5) == 0;
    if (rest.xterm_meta) add_reset_text(META_ESC_BACK);
    add_reset("rmcup");
    add_reset("sgr0");
    add_reset("cnorm");
}

}  // namespace

// Where the terminal has no second screen the last screen stays, and the
// shell's prompt must start below it, not over its bottom row (which
// ncurses would also clear on leaving).
void leave_screen_below() {
    if (scrn.alt_screen || !rest.active || LINES > CON_ROWS) return;
    move(LINES - 1, 0);
    refresh();
    write_all(fileno(scrn.out), "\r\n", 2);
}

void apply_modes() {
    struct termios t;
    if (tcgetattr(IN_FD, &t) != 0) return;
    t.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | IGNBRK | PARMRK);
    // A Break on the line still raises SIGINT, which acts as Ctrl-Break.
    t.c_iflag |= BRKINT;
    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN | ISIG);
    if (inp.break_on) t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(IN_FD, TCSANOW, &t);
    def_prog_mode();
}

void suspend() {
    restore_terminal();
    release_held();
    catch_signal(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    // Continued: back to the program's modes and a full repaint.
    catch_signal(SIGTSTP, on_signal, SA_RESTART);
    clear_nonblock();
    rest.active = 1;
    if (rest.xterm_meta) put_raw(META_ESC_ON);
    reset_prog_mode();
    scrn.redraw_all = true;
}

}  // namespace term

void con_use_terminal() {
    using namespace term;
    prepare_endings();
    check_terminal();
    catch_faults();
    InCurses working;
    std::atexit(exit_in_curses);
    catch_ending_signals();

    const char* type = std::getenv("TERM");
    if (!type || !*type) fail("the terminal type is not set", "", "; try TERM=xterm-256color");
    open_terminal(type);
    check_description(type);
    hold_stdout();
    set_modes();
    choose_colours();
    learn_keys();
    prepare_reset(type);
    build_glyphs();
    start_clock();

    rest.active = 1;
    if (rest.xterm_meta) put_raw(META_ESC_ON);
    std::atexit(restore_at_exit);
    con_set_backend(backend());
    present_screen();
}
