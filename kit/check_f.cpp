// Translation of a key that is not a plain printable character into its
// one-byte key code; Alt-X (and Ctrl-Break, which arrives as Alt-X) asks
// whether to end the program.
#include "kit/kit.h"

namespace {

// Home, Up, PgUp, keypad minus, Left, keypad 5, Right, keypad plus, End,
// Down, PgDn, Ins, Del.
const uint8_t EDIT_KEYS[SC_DEL - SC_HOME + 1] = {K_HOME, K_UP,  K_PGUP, K_NONE, K_LEFT, K_NONE, K_RIGHT,
                                                 K_NONE, K_END, K_DOWN, K_PGDN, K_INS,  K_DEL};
// Box-drawing characters: double lines, single lines, crossings.
const uint8_t CTRL_F[10] = {186, 205, 201, 187, 200, 188, 203, 202, 204, 185};
const uint8_t ALT_F[10] = {179, 196, 218, 191, 192, 217, 194, 193, 195, 180};
const uint8_t ALT_DIGIT[SC_ALT_EQUALS - SC_ALT_1 + 1] = {215, 216, 210, 208, 198, 181, 209, 207, 199, 182, 206, 197};

// Ranges of scan codes whose key code is the scan code moved up.
constexpr int ALT_LETTER_SHIFT = 0x71;  // Alt-Q 0x81 ... Alt-M 0xA3
constexpr int SHIFT_F_SHIFT = 0x88;     // Shift-F1 0xDC ... Shift-F10 0xE5
constexpr int CTRL_KEY_SHIFT = 0x85;    // Ctrl-PrtSc 0xF7 ... Ctrl-Home 0xFC

// The key code of an extended key, or -1 when it has none.
int translate(int s) {
    if (s == SC_SHIFT_TAB) return K_STAB;
    if (s >= SC_ALT_Q && s <= SC_ALT_M) return s + ALT_LETTER_SHIFT;
    if (s > SC_ALT_M && s < SC_HOME) return s + ((int)K_F1 - (int)SC_F1);
    if (s >= SC_HOME && s <= SC_DEL) return EDIT_KEYS[s - SC_HOME];
    if (s >= SC_SHIFT_F1 && s <= SC_SHIFT_F10) return s + SHIFT_F_SHIFT;
    if (s >= SC_CTRL_F1 && s <= SC_CTRL_F10) return CTRL_F[s - SC_CTRL_F1];
    if (s >= SC_ALT_F1 && s <= SC_ALT_F10) return ALT_F[s - SC_ALT_F1];
    if (s >= SC_CTRL_PRTSC && s <= SC_CTRL_HOME) return s + CTRL_KEY_SHIFT;
    if (s >= SC_ALT_1 && s <= SC_ALT_EQUALS) return ALT_DIGIT[s - SC_ALT_1];
    if (s == SC_CTRL_PGUP) return K_CTRL_PGUP;
    return -1;
}

}  // namespace

void check_f() {
    if (INCHAR != 0) {
        if (INCHAR == K_RUBOUT) INCHAR = K_CBS;
        return;
    }
    if (INCHAR_F == SC_ALT_X) {
        if (disp_qry(" Do you want to terminate")) goodbye(0);
        // Answered no: left as Alt-X, which tells the key reader to read
        // the next key in its place.
        INCHAR = K_NONE;
        INCHAR_F = SC_ALT_X;
        return;
    }
    int code = translate(INCHAR_F);
    if (code >= 0) {
        INCHAR = (uint8_t)code;
        INCHAR_F = 0;
    }
}
