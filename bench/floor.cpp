// The start-up floor: the least an ncurses program can do to put one full
// 80 x 25 screen on a terminal. Every cell is written, in colour where the
// terminal has it, and the bottom row ends with the same last text as the
// program's title screen, so both are timed to the same marker.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    if (has_colors()) {
        start_color();
        init_pair(1, COLOR_WHITE, COLOR_BLUE);
        init_pair(2, COLOR_YELLOW, COLOR_RED);
    }
    const char text[] = "The quick brown fox jumps over the lazy dog. 0123456789 ";
    const int n = sizeof text - 1;
    attrset(COLOR_PAIR(1));
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) mvaddch(r, c, (chtype)(unsigned char)text[(r + c) % n]);
    attrset(COLOR_PAIR(2));
    mvaddstr(24, 0, "Press any key to continue");
    for (int c = 25; c < 80; ++c) mvaddch(24, c, ' ');  // the last cell too
    move(24, 25);
    refresh();
    getch();
    endwin();
    return 0;
}
