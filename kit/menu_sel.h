// What the menu bar and the pop-up menu share: the selection code typed by
// the user, the type-ahead walk, the nearest selectable item and the hints.
#pragma once
#include <cstdint>

struct MenuCode {
    char text[16];  // limit + 7 characters, blanks after the code
    int len;
    int limit;      // at most 8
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
