// The key engine both menus run: the typed selection code, the moves and
// the end keys. The menus themselves say where and how items are drawn.
#include <cstdio>
#include <cstring>

#include "kit/internal.h"
#include "platform/console.h"

static const char HINT_KEYS[] = " Press F1 for HELP,  F10 to EXIT menu  ";
static const char HINT_RUB[] = " Backspace rubs out selection code     ";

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
    set_clr(ER_CODE, low);
    scrn_map(rubout ? HINT_RUB : HINT_KEYS, SCRN_LEN, SCRN_WID / 2 + 1);
    set_clr(PREV_CODE, low);
}

int menu_items(const char* items, int width, int most, char* texts, int stride, bool* sel) {
    int count = 0;
    const char* s = items;
    while (count < most) {
        const char* end = std::strpbrk(s, "&|");
        if (end == nullptr) break;
        int n = end - s < width ? (int)(end - s) : width;
        char* slot = texts + count * stride;
        std::memcpy(slot, s, n);
        slot[n] = '\0';
        ++count;
        sel[count] = *end == '&';
        s = end + 1;
    }
    return count;
}

bool menu_any(const bool* sel, int count) {
    for (int k = 1; k <= count; ++k)
        if (sel[k]) return true;
    return false;
}

// The item a vertical move reaches: `rows` items on, or back, in the same
// column; past either end, the selectable item nearest that end.
static int menu_row_step(const MenuKeys& m, int by) {
    int p = m.cur + by;
    while (p >= 1 && p <= m.count && !m.sel[p]) p += by;
    if (p >= 1 && p <= m.count) return p;
    return by > 0 ? menu_nearest(m.sel, m.count, m.count, false) : menu_nearest(m.sel, m.count, 1, true);
}

// A key that is not typed text: the item it moves to (m.cur when none),
// with *search set when the code left after a rub-out is to be looked up.
static int menu_key(MenuKeys& m, MenuCode& code, int key, bool* search) {
    int to = m.cur;
    switch (key) {
    case K_RIGHT:
    case K_TAB:
        menu_code_clear(&code);
        if (m.cur < m.count) to = menu_nearest(m.sel, m.count, m.cur + 1, true);
        break;
    case K_LEFT:
    case K_STAB:
        menu_code_clear(&code);
        if (m.cur > 1) to = menu_nearest(m.sel, m.count, m.cur - 1, false);
        break;
    case K_DOWN:
        menu_code_clear(&code);
        if (m.cur < m.count) to = menu_row_step(m, m.rows);
        break;
    case K_UP:
        menu_code_clear(&code);
        if (m.cur > 1) to = menu_row_step(m, -m.rows);
        break;
    case K_BS:
        if (menu_code_rub(&code)) *search = true;
        else menu_code_clear(&code);
        break;
    case K_CBS: menu_code_clear(&code); break;
    case K_ENTER: break;
    case K_F1: m.help(m); break;
    case K_F10:
        if (m.may_quit && !m.may_quit()) break;
        m.cur = 0;
        if (m.quit) m.quit(m);
        break;
    default: disp_err(" Invalid function key", m.bad_key); break;
    }
    return to;
}

// The item the typed code leads to from the current one (m.cur when none).
static int menu_search(const MenuKeys& m, const MenuCode& code) {
    int stop = menu_walk(&code, m.texts, m.stride, m.count, m.cur);
    if (!stop) return m.cur;
    bool after = m.by_walk ? stop > m.cur : menu_compare(&code, m.texts + (stop - 1) * m.stride) > 0;
    return menu_nearest(m.sel, m.count, stop, after);
}

int menu_run(MenuKeys& m) {
    MenuCode code;
    code.limit = m.width < 8 ? m.width : 8;
    menu_code_clear(&code);
    m.draw(m, m.cur, m.hilite);
    menu_hint(false);

    for (;;) {
        scrnsave(menu_code_show(&code));
        int key = grabchar();
        bool printable = key_printable(key);
        menu_hint(printable || (key == K_BS && code.len > 1));

        // With one item to a row, the vertical keys are the horizontal ones.
        if (m.rows == 1 && key == K_DOWN) key = K_RIGHT;
        if (m.rows == 1 && key == K_UP) key = K_LEFT;
        int to = m.cur;
        bool search = false;
        if (printable) {
            menu_code_add(&code, key);
            search = true;
        } else {
            to = menu_key(m, code, key, &search);
        }
        if (search) to = menu_search(m, code);
        if (m.cur != 0 && to != m.cur) {
            m.draw(m, m.cur, high);
            m.cur = to;
            m.draw(m, m.cur, m.hilite);
        }
        if (INCHAR == K_ENTER || (INCHAR == K_F10 && m.cur == 0)) break;
    }
    disp_msg("", 1);
    disp_err("", 1);
    return m.cur;
}
