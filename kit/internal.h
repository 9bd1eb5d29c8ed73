// INTERNAL to the kit: helpers its files share. Not part of the kit's
// contract (kit.h); the application never includes this header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/kit.h"

// ------------------------------------------------------ screen memory

// v into 1..n, returning how many whole periods were taken off (floored),
// so that huge or negative positions cost no loop.
inline long long wrap(long long& v, long long n) {
    long long z = v - 1, k = z / n;
    if (z % n < 0) --k;
    v = z - k * n + 1;
    return k;
}

// Screen memory as the kit addresses it: SCRN_PTR's screen from CLR_PTR.
uint8_t* scrn_mem();
// The cell at screen row `row`, column `col` (from 1, SCRN_WID to a row), or
// nullptr where that lies outside the console's memory.
uint8_t* scrn_cell(int row, int col);
// The text of a message-line area: msg right-aligned in `room` cells; a
// number other than 1 is added as " #" and "%5ld", taking cells from the
// text when it is wider, so it is always shown whole.
void msg_text(char* out, size_t size, const char* msg, long number, int room);

// ------------------------------------------------------- window pool

// A window of height h and width w (WINDW's H and W) owns one slot of the
// save pool: its saved cells, a NUL, then its title buffer.
constexpr long wndw_cells(int h, int w) { return 2L * (h + 1) * (w + 1); }
constexpr long wndw_slot(int h, int w) { return wndw_cells(h, w) + 1 + (w + 1); }
// Copies the cells a window covers between the screen and a save area.
void wndw_copy(const WINDW& w, uint8_t* save, bool to_screen);
// Bytes of the save pool as the start-up allocated it (kit_check).
extern int32_t _WPOOL;

// ------------------------------------------------------------- menus

// One run of a menu's keys over items already drawn. Item k (from 1) has
// its text at texts + (k - 1) * stride and is selectable when sel[k].
struct MenuKeys {
    const char* texts;
    int stride;
    const bool* sel;
    int count;
    int width;     // the item width: the selection code holds up to 8 of it
    int cur;       // the highlighted item: selectable on entry, 0 after F10
    int rows;      // items from one row to the next (Down, Up); 1: Down is Right
    int hilite;    // attribute of the highlighted item
    bool by_walk;  // a search settles forwards when it walked forwards (bar),
                   // else when the code sorts after the item it stopped at
    int bad_key;   // error number of a key without a meaning
    void (*draw)(const MenuKeys& m, int k, int attrib);
    void (*help)(MenuKeys& m);
    void (*quit)(MenuKeys& m);  // after F10, or nullptr
    int (*may_quit)();          // asked before F10 ends the menu (0: it stays), or nullptr
    void* owner;                // the menu's own state, for its callbacks
};
// Copies at most `most` items into texts (each cut to width) and sel;
// returns how many there were.
int menu_items(const char* items, int width, int most, char* texts, int stride, bool* sel);
bool menu_any(const bool* sel, int count);
// Highlights m.cur, runs the keys until Enter or F10, leaves the message
// line with its legend and returns the item (0 after F10).
int menu_run(MenuKeys& m);

// The selection code typed by the user.
struct MenuCode {
    char text[16];  // limit + 7 characters, blanks after the code
    int len;
    int limit;  // at most 8
};

void menu_code_clear(MenuCode* code);
// Adds a typed character in upper case; at the limit it replaces the last.
void menu_code_add(MenuCode* code, int key);
// Rubs out the last character; true when some remain to search with.
bool menu_code_rub(MenuCode* code);
// Shows the code in the message area and puts the hardware cursor after it;
// returns that position packed for the idle hook.
uint16_t menu_code_show(const MenuCode* code);

// -1, 0 or 1 as the code sorts before, with or after the item's first
// characters, ignoring case.
int menu_compare(const MenuCode* code, const char* text);
// Item k (from 1) lies at texts + (k - 1) * stride. Returns the item where
// the walk from `cur` stops, or 0 when the highlight stays.
int menu_walk(const MenuCode* code, const char* texts, int stride, int count, int cur);
// sel[1..count]: the first selectable item from p in the given direction,
// then in the other; p itself when there is none.
int menu_nearest(const bool* sel, int count, int p, bool forwards);

void menu_hint(bool rubout);
