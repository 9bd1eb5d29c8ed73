// The menu bar across one screen row, and the selection-code helpers it
// shares with the pop-up menu.
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "kit/menu_sel.h"
#include "platform/console.h"

static const char HINT_KEYS[] = " Press F1 for HELP,  F10 to EXIT menu  ";
static const char HINT_RUB[] = " Backspace rubs out selection code     ";

// Room for the narrowest items on the widest row the settings allow.
constexpr int MAX_ITEMS = 128;
constexpr int MAX_TEXT = 28;

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void menu_code_clear(MenuCode* code) {
    std::memset(code->text, ' ', sizeof code->text - 1);
    code->text[sizeof code->text - 1] = '\0';
    code->len = 0;
}

void menu_code_add(MenuCode* code, int key) {
    if (code->len >= code->limit) code->len = code->limit - 1;
    code->text[code->len++] = (char)upper(key);
}

bool menu_code_rub(MenuCode* code) {
    if (code->len == 0) return false;
    code->text[--code->len] = ' ';
    return code->len > 0;
}

uint16_t menu_code_show(const MenuCode* code) {
    char msg[40];
    std::snprintf(msg, sizeof msg, "Menu selection:  %.*s", code->limit + 7, code->text);
    disp_msg(msg, 1);
    int row = SCRN_LEN - 1;
    int col = SCRN_WID / 2 - 8 - code->limit + code->len;
    con_cursor(row, col);
    return (uint16_t)((row << 8) | (col & 0xFF));
}

int menu_compare(const MenuCode* code, const char* text) {
    for (int i = 0; i < code->len; ++i) {
        int a = (unsigned char)code->text[i];
        int b = upper((unsigned char)text[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

int menu_walk(const MenuCode* code, const char* texts, int stride, int count, int cur) {
    int side = menu_compare(code, texts + (cur - 1) * stride);
    if (side == 0 || (side < 0 && cur == 1) || (side > 0 && cur == count)) return 0;
    int p = cur;
    while (p + side >= 1 && p + side <= count) {
        p += side;
        if (menu_compare(code, texts + (p - 1) * stride) != side) break;
    }
    return p;
}

int menu_nearest(const bool* sel, int count, int p, bool forwards) {
    if (forwards) {
        for (int i = p; i <= count; ++i)
            if (sel[i]) return i;
        for (int i = p - 1; i >= 1; --i)
            if (sel[i]) return i;
    } else {
        for (int i = p; i >= 1; --i)
            if (sel[i]) return i;
        for (int i = p + 1; i <= count; ++i)
            if (sel[i]) return i;
    }
    return p;
}

void menu_hint(bool rubout) {
    set_clr(99, low);
    scrn_map(rubout ? HINT_RUB : HINT_KEYS, SCRN_LEN, SCRN_WID / 2 + 1);
    set_clr(98, low);
}

// Copies screen row r to or from buf, within the screen memory.
static void copy_row(uint8_t* buf, int r, bool to_screen) {
    long at = (long)(r - 1) * SCRN_WID * 2;
    long n = (long)SCRN_WID * 2;
    if (r < 1 || CLR_PTR + at + n > (long)sizeof con_screen) return;
    if (to_screen)
        std::memcpy(scrn_mem() + at, buf, n);
    else
        std::memcpy(buf, scrn_mem() + at, n);
}

static void paint_bar() {
    char blanks[256];
    std::memset(blanks, ' ', SCRN_WID);
    blanks[SCRN_WID] = '\0';
    set_clr(95, blank);
    scrn_map(blanks, TOP_LINE, 1);
    set_clr(98, low);
}

static void draw(const char* text, int col, int attrib) {
    set_clr(95, attrib);
    scrn_map(text, TOP_LINE, col);
    set_clr(98, low);
}

int top_menu(const char* items, int width, int start) {
    CURSR saved = _CURSOR;
    if (width < 1 || width > 27 || items == nullptr || TOP_LINE == 0) {
        disp_err(" Parameter error on top_menu", 330);
        idleloop(35);
        return -2;
    }
    MenuCode code;
    code.limit = width < 8 ? width : 8;
    menu_code_clear(&code);
    int capacity = (SCRN_WID + 1) / (width + 1);

    char texts[MAX_ITEMS][MAX_TEXT] = {};
    bool sel[MAX_ITEMS + 1] = {};
    int col[MAX_ITEMS + 1];
    int count = 0;
    bool any = false;
    const char* from = items;
    for (const char* s = items; *s && count < capacity - 1; ++s) {
        if (*s != '&' && *s != '|') continue;
        int n = s - from < width ? (int)(s - from) : width;
        std::memcpy(texts[count], from, n);
        texts[count][n] = '\0';
        ++count;
        sel[count] = *s == '&';
        any = any || sel[count];
        col[count] = 1 + (count - 1) * (width + 1);
        from = s + 1;
    }
    if (!any) return 0;

    uint8_t top[512], bar[512];
    if (TOP_LINE == 1) copy_row(top, 1, false);
    paint_bar();
    for (int k = 1; k <= count; ++k) draw(texts[k - 1], col[k], sel[k] ? high : low);

    int cur = start < 1 || start > count ? 1 : start;
    cur = menu_nearest(sel, count, cur, true);
    draw(texts[cur - 1], col[cur], alt_reverse);
    menu_hint(false);

    for (;;) {
        scrnsave(menu_code_show(&code));
        int key = grabchar();
        bool printable = key >= 32 && key <= 126;
        menu_hint(printable || (key == K_BS && code.len > 1));

        int to = cur;
        bool search = false;
        if (printable) {
            menu_code_add(&code, key);
            search = true;
        } else {
            switch (key) {
            case K_RIGHT:
            case K_TAB:
                menu_code_clear(&code);
                if (cur < count) to = menu_nearest(sel, count, cur + 1, true);
                break;
            case K_DOWN:
                menu_code_clear(&code);
                if (cur < count) to = menu_nearest(sel, count, count, false);
                break;
            case K_LEFT:
            case K_STAB:
                menu_code_clear(&code);
                if (cur > 1) to = menu_nearest(sel, count, cur - 1, false);
                break;
            case K_UP:
                menu_code_clear(&code);
                if (cur > 1) to = menu_nearest(sel, count, 1, true);
                break;
            case K_BS:
                if (menu_code_rub(&code))
                    search = true;
                else
                    menu_code_clear(&code);
                break;
            case K_CBS:
                menu_code_clear(&code);
                break;
            case K_ENTER:
                break;
            case K_F1: {
                // Opening and closing the help window redraws row 1, so the
                // status line goes back there while help is shown.
                int r = TOP_LINE == 1 ? 1 : 2;
                copy_row(bar, r, false);
                if (TOP_LINE == 1) copy_row(top, 1, true);
                helpmenu(cur);
                if (TOP_LINE == 1) copy_row(top, 1, false);
                copy_row(bar, r, true);
                break;
            }
            case K_F10:
                cur = 0;
                if (TOP_LINE != 1) paint_bar();
                break;
            default:
                disp_err(" Invalid function key", 332);
                break;
            }
        }
        if (search) {
            int stop = menu_walk(&code, texts[0], MAX_TEXT, count, cur);
            if (stop) to = menu_nearest(sel, count, stop, stop > cur);
        }
        if (cur != 0 && to != cur) {
            draw(texts[cur - 1], col[cur], high);
            cur = to;
            draw(texts[cur - 1], col[cur], alt_reverse);
        }
        if (INCHAR == K_ENTER || INCHAR == K_F10) break;
    }

    if (TOP_LINE == 1) copy_row(top, 1, true);
    disp_msg("", 1);
    disp_err("", 1);
    set_crsr(saved.X, saved.Y);
    return cur;
}
