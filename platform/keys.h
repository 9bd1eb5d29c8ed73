// The keyboard's vocabulary: the scan codes of a PC keyboard, which the
// console delivers as 0 followed by the scan code, and the one-byte key
// codes every consumer of keys works on. The console makes the plain
// bytes; the kit's key reader turns scan codes into key codes.
#pragma once
#include <cstdint>

// Scan codes of the extended keys (the second byte after a 0).
enum : uint8_t {
    SC_CTRL_SPACE = 0x03,
    SC_SHIFT_TAB = 0x0F,
    SC_ALT_Q = 0x10,  // first of the Alt letters: Alt-Q 0x10 to Alt-M 0x32
    SC_ALT_W = 0x11,
    SC_ALT_O = 0x18,
    SC_ALT_P = 0x19,
    SC_ALT_A = 0x1E,
    SC_ALT_L = 0x26,
    SC_ALT_Z = 0x2C,
    SC_ALT_X = 0x2D,  // also what a Ctrl-Break (two zero bytes) stands for
    SC_ALT_M = 0x32,
    SC_F1 = 0x3B,
    SC_F2,
    SC_F3,
    SC_F4,
    SC_F5,
    SC_F6,
    SC_F7,
    SC_F8,
    SC_F9,
    SC_F10,
    SC_HOME = 0x47,
    SC_UP = 0x48,
    SC_PGUP = 0x49,
    SC_LEFT = 0x4B,
    SC_PAD5 = 0x4C,  // keypad 5, the centre of the cursor keys
    SC_RIGHT = 0x4D,
    SC_END = 0x4F,
    SC_DOWN = 0x50,
    SC_PGDN = 0x51,
    SC_INS = 0x52,
    SC_DEL = 0x53,
    SC_SHIFT_F1 = 0x54,
    SC_SHIFT_F10 = 0x5D,
    SC_CTRL_F1 = 0x5E,
    SC_CTRL_F10 = 0x67,
    SC_ALT_F1 = 0x68,
    SC_ALT_F10 = 0x71,
    SC_CTRL_PRTSC = 0x72,
    SC_CTRL_LEFT = 0x73,
    SC_CTRL_RIGHT = 0x74,
    SC_CTRL_END = 0x75,
    SC_CTRL_PGDN = 0x76,
    SC_CTRL_HOME = 0x77,
    SC_ALT_1 = 0x78,
    SC_ALT_0 = 0x81,
    SC_ALT_MINUS = 0x82,
    SC_ALT_EQUALS = 0x83,
    SC_CTRL_PGUP = 0x84,
    SC_F11 = 0x85,
    SC_F12 = 0x86,
};

// Key codes. Cursor and editing keys are the WordStar control codes, so
// Ctrl-E is Up, Ctrl-X Down, Ctrl-S Left and so on; F1 to F10 are 168 to
// 177; Alt letters are their scan code + 0x71 (from 0x81).
enum : uint8_t {
    K_NONE = 0,  // an extended key without a key code of its own
    K_PGDN = 3,
    K_RIGHT = 4,
    K_UP = 5,
    K_DEL = 7,
    K_BS = 8,
    K_TAB = 9,
    K_CENTER = 10,
    K_STAB = 11,
    K_ENTER = 13,
    K_PGUP = 18,
    K_LEFT = 19,
    K_CBS = 20,
    K_INS = 22,
    K_HOME = 23,
    K_DOWN = 24,
    K_END = 26,
    K_ESC = 27,
    K_RUBOUT = 127,  // the byte of Ctrl-Backspace as the console gives it; becomes K_CBS
    K_ALTP = 138,
    K_F1 = 168,
    K_F2,
    K_F3,
    K_F4,
    K_F5,
    K_F6,
    K_F7,
    K_F8,
    K_F9,
    K_F10,
    K_CTRL_PGUP = 254,
};

// Typed text: the printable characters, and the box-drawing characters
// that only text fields take.
constexpr int K_PRINT_FIRST = 32, K_PRINT_LAST = 126;
constexpr int K_GRAPHIC_FIRST = 178, K_GRAPHIC_LAST = 218;
inline bool key_printable(int key) { return key >= K_PRINT_FIRST && key <= K_PRINT_LAST; }
inline bool key_graphic(int key) { return key >= K_GRAPHIC_FIRST && key <= K_GRAPHIC_LAST; }
