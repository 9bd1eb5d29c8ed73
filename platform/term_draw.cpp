// Drawing the cell screen through ncurses: the attribute bytes as colours
// or the monochrome looks, the code page as the locale can show it.
#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/term_internal.h"

namespace term {

namespace {

short curses_colour(int pc) {
    static const short order[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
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
    if (scrn.mono) {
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
    if (scrn.colours16) {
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
            if (fg & 8) l.attr = (l.attr & ~A_BOLD) | A_DIM;
            else l.blank = true;
        }
    }
    if (!scrn.pair_made[l.pair]) {
        init_pair(l.pair, cf, cb);
        scrn.pair_made[l.pair] = true;
    }
    return l;
}

void draw_row(int r) {
    const uint8_t* cell = con_screen + r * CON_COLS * 2;
    if (scrn.utf8) {
        cchar_t line[CON_COLS];
        for (int c = 0; c < CON_COLS; ++c) {
            Look l = look_of(cell[c * 2 + 1]);
            wchar_t w[2] = {l.blank ? L' ' : scrn.glyph[cell[c * 2]], 0};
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
    scrn.shown_visible = 0;
    move(0, 0);
    refresh();
}

}  // namespace

void present_screen() {
    if (!rest.active) return;
    InCurses working;
    if (LINES < CON_ROWS || COLS < CON_COLS) {
        if (!scrn.too_small || scrn.redraw_all) show_notice();
        scrn.too_small = true;
        scrn.redraw_all = false;
        return;
    }
    if (scrn.too_small || scrn.redraw_all) {
        erase();
        clearok(curscr, TRUE);
        scrn.too_small = false;
        scrn.redraw_all = true;
        scrn.shown_visible = -1;
    }
    bool changed = scrn.redraw_all;
    for (int r = 0; r < CON_ROWS; ++r) {
        size_t off = (size_t)r * CON_COLS * 2;
        if (scrn.redraw_all || std::memcmp(scrn.shown + off, con_screen + off, CON_COLS * 2) != 0) {
            draw_row(r);
            std::memcpy(scrn.shown + off, con_screen + off, CON_COLS * 2);
            changed = true;
        }
    }
    scrn.redraw_all = false;
    int row, col;
    con_get_cursor(&row, &col);
    int visible = row >= 0 && row < CON_ROWS && col >= 0 && col < CON_COLS;
    if (!changed && row == scrn.shown_row && col == scrn.shown_col && visible == scrn.shown_visible) return;
    if (visible != scrn.shown_visible) curs_set(visible ? 1 : 0);
    if (visible) move(row, col);
    scrn.shown_row = row, scrn.shown_col = col, scrn.shown_visible = visible;
    refresh();
}

void resize() {
    InCurses working;
    struct winsize ws;
    if (ioctl(OUT_FD, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    scrn.redraw_all = true;
}

}  // namespace term
