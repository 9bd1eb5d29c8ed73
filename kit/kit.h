// The text-window kit: its types, settings, screen state and public
// operations. The kit knows nothing of finance; it reaches the host only
// through platform/console.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/keys.h"

// ---------------------------------------------------------------- types

enum COLOR_OF : int16_t { black, blue, green, cyan, red, magenta, yellow, white };

// How set_clr turns a colour pair into the attribute byte. The alt_ values
// take their pair from the COLOR entry that the selected pair's ALT_CLR
// names (entry 0 when it names none), then do as low, high and reverse.
// Values above alt_reverse: 8 blinks on that pair, higher ones are alt_low;
// values below low are low.
// A monochrome screen has a fixed byte for each: 0x07, 0x0F, 0x70, 0x8F,
// 0x00, 0x01 and 0x09 (underlined), 0x78; values outside them are low.
enum ATTRIB : int16_t {
    low,         // the pair as it is
    high,        // the foreground bright
    reverse,     // foreground and background swapped
    blink,       // the foreground bright and blinking
    blank,       // the foreground in the background's colour: nothing shows
    alt_low,     // low, in the ALT_CLR entry's pair
    alt_high,    // high, in the ALT_CLR entry's pair
    alt_reverse  // reverse, in the ALT_CLR entry's pair
};

struct CLR_TYPE {
    COLOR_OF FORE;
    COLOR_OF BACK;
    int16_t ALT_CLR;  // the COLOR entry whose pair the alt_ attributes use
};

struct CURSR {
    uint8_t X;  // window row
    uint8_t Y;  // window column
};

struct WINDW {
    uint8_t X;  // screen row of the top border
    uint8_t Y;  // screen column of the left border
    uint8_t H;  // bottom row - top row; 0 marks a free level
    uint8_t W;  // right column - left column
    uint8_t P;  // frame style
    uint8_t* SCREEN;
    char* FUNCTION;
    int16_t CODE;
};

struct DateRec {
    int8_t year;   // calendar year - 1980
    int8_t month;  // 0: the empty date
    int8_t day;
};

// One slot of the record-file table (the record files themselves are not
// part of this system; the table is emptied, flushed and closed only).
struct RECFILE {
    char name[16];
    FILE* stream;
    int handle;
    char* buffer;
    char mode;  // write-mode letter; upper case: open for writing
    int link;
};

// ------------------------------------------------------------- key codes
// grabchar returns one byte per key: the names in platform/keys.h (K_...).
// Keys 32 to 126 are typed text, 178 to 218 box characters (text fields
// only); any other byte is a key as DOS delivers it.

// --------------------------------------------------------- justify codes
// The field types of accept, justify, validate and fld_len.
enum : int {
    J_LEFT = 0,    // text, leading blanks dropped, blanks after
    J_RIGHT = 1,   // text, trailing blanks dropped, aligned right
    J_ASIS = 2,    // text as it is, blanks after
    J_CENTRE = 3,  // text centred
    J_WHOLE = 4,   // whole number: digits only, aligned right
    J_COMMAS = 5,  // number with PERIOD, COMMA groups and the sign on the right
    J_SIGNED = 6,  // number with PERIOD and the sign on the left
    J_DATE = 7,    // date: a DateRec shown as 8 characters (see D_FORMAT)
    J_DIGITS = 8,  // digits like J_WHOLE; accept does not take typing into it
    J_LAST = J_DIGITS,
};
inline bool just_text(int just) { return just >= J_LEFT && just <= J_CENTRE; }

// ---------------------------------------------------------- colour codes
// set_clr's first argument: 0 to _COLORS - 1 index COLOR (window 0 uses
// SCREEN_CODE, windows 1 up run through 1 to _COLORS - 1 again and again),
// and three codes of their own. Only COLOR codes are remembered as the
// "previous" selection; TOP_CODE and ER_CODE never are.
enum : int16_t {
    SCREEN_CODE = 0,        // the screen outside every window
    FIRST_WINDOW_CODE = 1,  // window 1's; also the exit check's warning
    TOP_CODE = 95,          // TOP_CLR: status line and menu bar
    PREV_CODE = 98,         // back to the last COLOR code and attribute (OLD_CODE, OLD_BRIG)
    ER_CODE = 99,           // ER_COLOR: the message line
};

// ------------------------------------------------------------- settings
// Built-in initial values (kit_reset sets them); the application may
// change them between calls. Who reads each one is said after it.

extern int16_t SAVEWAIT;   // 900: idle ticks before scrnsave commits record files; sign ignored
extern int16_t A_TRACK;    // -1: off; >= 0: accept starts at this position and leaves its last one here
extern uint16_t CLR_PTR;   // 0: byte offset of the first cell in screen memory
extern uint16_t CLR_SEG;   // 0xB800: colour screen segment (SCRN_PTR on a colour screen)
extern uint16_t MONO_SEG;  // 0xB000: monochrome screen segment
extern uint8_t INCHAR;     // 32: key code of the last key grabchar read
extern uint8_t INCHAR_F;   // 0: scan code of that key when it has no key code (INCHAR 0)
extern uint8_t INS_FLAG;   // 1: accept inserts; 0: overwrites. Ins toggles it; the status line shows it
extern uint8_t CLR_TONE;   // 1: start-up banner switch; set 0 before the first clr_scrn
extern CLR_TYPE COLOR[7];  // colour pairs of codes 0 to 6 (set_clr)
extern CLR_TYPE TOP_CLR;   // yellow on magenta, ALT_CLR 6: colour code TOP_CODE
extern CLR_TYPE ER_COLOR;  // green on red, ALT_CLR 6: colour code ER_CODE
extern ATTRIB ACC_DISP;    // reverse: attribute of a field accept has stored
extern uint8_t ERR_BEEP;   // 2: ticks of disp_err's beep; 0 silences it
extern uint8_t FLD_FULL;   // 1: a field typed full ends by itself (accept); 0: it stays
extern uint8_t _WINDW;     // 10: window table entries, window 0 included
extern uint8_t _COLORS;    // 7: entries of COLOR
extern uint8_t SCRN_LEN;   // 25: screen rows; the last is the message line
extern uint8_t SCRN_WID;   // 80: screen columns
extern uint8_t TOP_LINE;   // 1: row 1 is the status line; 0: none (window 0 starts at row 0)
// nullptr: F10 ends the menu bar at once. Otherwise top_menu asks it first,
// and a result of 0 keeps the bar up as it was (the application asks there
// whether to end with work unsaved).
extern int (*TOP_QUIT)();
extern uint8_t MAXFILES;  // 20: slots of the record-file table
extern uint8_t D_FORMAT;  // 'U' month/day/year, 'E' day/month/year, 'I' year/month/day
extern uint8_t D_PUNCT;   // '/': date separator
extern uint8_t D_20XX;    // 10: two-digit years below it are 20xx; 0: year 00 is 1900
extern uint8_t PERIOD;    // '.': decimal point of number fields
extern uint8_t COMMA;     // ',': thousands separator of J_COMMAS fields
extern uint8_t BOOL_YES;  // 'Y': the yes letter of disp_qry and v_bool
extern uint8_t BOOL_NO;   // 'N': the no letter
// The end keys of accept besides Enter and F10, one bit per key code:
// codes 0-31 in words 0-1, 128-176 in word (code - 96) / 16, 177-255 in
// word (code - 128) / 16; bit code % 16. The defaults (0x0428, 0x0584,
// then 0) are PgDn, Up, Ctrl-Enter, PgUp, Home, Down and End.
extern uint16_t KEYMATCH[8];
extern int16_t DISCBLCK;  // 512: record-file buffer bytes
extern int16_t MEM_WARN;  // 4096: free bytes below which the low-memory warning is given
extern int32_t MAX_WIND;  // 15000: bytes of the window save pool; after start-up, the bytes still free
extern uint16_t _stklen;  // 10000: stack bytes (kept for its name; the host sizes the stack)

// ---------------------------------------------------------- screen state
// Set by the kit; the application reads them only.

extern uint8_t COLOR_SC;   // 0 monochrome screen, 3 colour screen
extern uint8_t EGA_SCRN;   // the video mode found at start-up, put back at the end
extern uint16_t SCRN_PTR;  // CLR_SEG or MONO_SEG
extern uint8_t CLR_CODE;   // the attribute byte every write into screen cells uses (set_clr)
extern int16_t OLD_CODE;   // the last COLOR code and attribute, for PREV_CODE
extern ATTRIB OLD_BRIG;
extern uint8_t CLR_INIT;   // 1 once the first clr_scrn has started the kit
extern WINDW* WINDOW;      // the window table, _WINDW records; 0 is the whole screen
extern uint8_t W_NUM;      // the current window: the top of the stack
extern CURSR _CURSOR;      // the logical cursor, relative to the current window
extern uint8_t* MEM_LINE;  // one row of cells, 2 * SCRN_WID + 3 bytes
// MEM_LINE's address as an offset and a segment word (its low 16 bits and
// the next 16), set by the first clr_scrn; kept for their names, unread.
extern uint16_t _DOFF;
extern uint16_t _DSEG;
extern int64_t _SIZMEM;   // free memory at start-up: the status line's 100 %
extern uint8_t _D_ERROR;  // 1: the error area holds text that disp_err("", 0) clears
// 1 when the last key grabchar read came as a character byte, 0 when it came
// as an extended key (0 and a scan code): a code above 127 is then a
// national character typed, not the key code of an Alt or function key.
extern uint8_t _KEY_CHAR;
// 1: the message area holds a message or is to be drawn afresh (clr_scrn),
// so that disp_msg("", 0) puts the key legend back; 0: the legend is up.
extern uint8_t _D_MSG;
extern int16_t _brkflag;  // the host's Ctrl-Break checking at start-up
extern int xgoodbye;      // non-zero once goodbye has begun
extern RECFILE* _RFILES;  // MAXFILES slots
extern int _RFILES_N;     // slots allocated in _RFILES
extern bool _MODE_SAVED;  // the start-up has recorded EGA_SCRN

// ------------------------------------------------------------ operations
// Positions: screen rows 1 to SCRN_LEN and columns 1 to SCRN_WID; window
// rows and columns count from the frame, so (1, 1) is the first cell
// inside it. No operation but clr_scrn may run before the first clr_scrn.
// Error numbers go to the message line's error area with a beep.

// Screen state, colours and start-up.
// Sets CLR_CODE from a colour code (see colour codes) and an ATTRIB; a
// monochrome screen ignores the code. A code outside the table counts as 0.
void set_clr(int code, int attrib);
// Places the hardware cursor at a window position; positions beyond an
// edge wrap to the next or previous row, rows wrap within the window.
void set_crsr(int row, int col);
// Writes str at a screen position in CLR_CODE, wrapping at the right edge
// and from the last cell to the first; does not move the cursor.
void scrn_map(const char* str, int row, int col);
// The first call starts the kit (may end the program with 203 or 204);
// every call blanks the screen, drops every window, shows title (centred
// in 32 cells) on the status line and repaints the message line.
void clr_scrn(const char* title);

// Windows: a strict stack over one save pool of MAX_WIND bytes.
// Opens a framed window over the given screen corners (bottom > top + 1,
// right > left + 1) with a title of at most right - left - 1 characters,
// saving what it covers. Returns its level (1 or more); -1 the table is
// full, -2 not enough pool (322), -3 a bad level (320), -4 bad corners (321).
int mk_wndw(int top, int left, int bottom, int right, const char* title);
// Closes the current window, putting back what it covered. Returns the
// closed level, or -1 at level 0.
int rm_wndw();
// Clears the current window inside its frame; at level 0, clr_scrn.
void clr_wndw();
// Draws the current window's frame and title and blanks its inside.
void box_scrn();

// Text output, messages and queries.
// Writes str at a window position in the window's colours and attrib,
// cut at the right frame.
void display(const char* str, int row, int col, int attrib);
// The message area (left half of the last row): msg right-aligned with
// " #" and the number; number 1: the text alone; "" with 1 or 0: the key
// legend again.
void disp_msg(const char* msg, long number);
// The error area (right half): msg with its number and a beep whose pitch
// follows the number; number 1: text alone, no beep; "" with 0: cleared.
void disp_err(const char* msg, long number);
// Asks question + "? Y,N" on the message line until BOOL_YES or BOOL_NO is
// typed (" Invalid entry", 260, otherwise); puts the line back. 1 for yes.
uint8_t disp_qry(const char* question);
// 2 for BOOL_YES, 1 for BOOL_NO, 0 for any other key (either case).
int v_bool(int ch);
// A tone of 1193182 / divisor Hz until the next call; 0 is silence.
void warble(int divisor);

// Status line, idle hook and printing.
// The status line: 0 all of it, 1 from the memory gauge on, 2 from the
// insert state, 3 from the disc gauge, 4 the date only. Warns (269, 270)
// below MEM_WARN free bytes, even without a status line.
void top_spot(int mode);
// The idle hook before a key read: waits up to |SAVEWAIT| ticks for a key,
// then commits record files open for writing. The argument is unused.
void scrnsave(uint16_t cursor);
// Prints the screen as text, CR LF lines and a form feed, on the printer.
// 0, or -1 after showing why it failed.
int prn_scrn();

// Termination, break and critical errors.
// Ends the program with exit code code: 0 " Normal end to this program.",
// others the fatal banner; 202 to 205 are start-up failures.
[[noreturn]] void goodbye(int code);
// Translates INCHAR/INCHAR_F of a key that is not printable into its key
// code; Alt-X asks whether to end the program (goodbye(0) on yes).
void check_f();
// The break handler: leaves the screen as it is (the break reaches the key
// reader as the terminate question) and returns 1, go on.
int tkwbrk();
// The critical-error handler: 3 (fail the call, errno set) for a disk
// error, 0 (ignore, after error 432) otherwise.
int tkwerror(uint16_t errcode, uint16_t devword);
// At exit without goodbye: shows and records the warning.
void exit_check();

// Keyboard input.
// Waits for a key and returns its key code (0 to 255), also left in
// INCHAR. Handles Alt-X, Ctrl-Break and Alt-P itself (the caller gets the
// next key) and clears an error message first.
int grabchar();
// "Press any key": scrnsave, one key read and dropped; INCHAR is kept.
void read_kb();
// Pauses |ticks| clock ticks (18.2 a second); a key already waiting is read
// and dropped first.
void idleloop(int ticks);

// Menus. items: texts each ended by '&' (can be chosen) or '|' (shown
// only), numbered from 1; width: the cells of an item, longer texts cut.
// Keys: cursor keys and Tab move, typed characters find an item by its
// first letters, Enter chooses, F10 quits, F1 helps.
// The menu bar on row TOP_LINE (width 1 to 27, at most (SCRN_WID + 1) /
// (width + 1) - 1 items); row 1 comes back afterwards. Returns the item
// chosen, 0 after F10 (that TOP_QUIT let end it) or with nothing to choose,
// -2 bad arguments (330).
int top_menu(const char* items, int width, int start);
// The menus' help window, until Esc; INCHAR is then F1. item is unused.
void helpmenu(int item);
// A menu inside the current window from the cursor on, cols items to a
// row. Returns the item chosen, 0 after F10 or with nothing to choose,
// -1 no memory for its items (336), -2 bad arguments (335).
int menu(const char* items, int width, int start, int cols);

// Field entry.
// Edits the field at the window cursor: data is the value (a text of len
// + 1 bytes for text codes and J_WHOLE, fld_len(J_SIGNED, len, dec) + 1 for
// J_COMMAS and J_SIGNED, a DateRec for J_DATE), just its justify code, attr
// its attribute. A character typed first replaces the value; a cursor, end
// or editing key pressed first leaves it and acts as in an edited field.
// Returns 0 after Enter or a full field (value stored), 1 after another
// end key (stored, INCHAR says which) or Ctrl-Enter (unchanged), -1 after
// an extended key without a code or bad arguments (300).
int accept(void* data, int just, int attr, int len, int dec);
// Whether key ends the field (1), edits it (0) or was handled here (-1):
// Enter, F10 and KEYMATCH keys end; F1 help, Esc repaints the status line.
int isendch(char* text, int key, int attr);
// The field editor's help window, until Esc; INCHAR is then F1. -1, or 0
// when the window cannot be opened (264).
int helpscrn(const char* text);
// The cells of a field: len for text codes (at most 254) and J_WHOLE and
// J_DIGITS (at most 24), 8 for J_DATE, digits, separators, PERIOD and sign
// for J_COMMAS and J_SIGNED.
int fld_len(int just, int len, int dec);
// The field text of in (a text, or a DateRec for J_DATE) into out
// (fld_len + 1 bytes, not in). A code above J_LAST ends the program (200).
void justify(int just, char* out, const void* in, int len, int dec);
// 1 when a field text may be stored, 0 after " Invalid date" (340) or
// " The number is too big" (341). May change a date text's first character.
int validate(char* text, int just, int len, int dec);

// Dates: text is 8 characters and a NUL in the order of D_FORMAT.
void date_out(char* text, const DateRec* rec);
void date_in(DateRec* rec, const char* text);
// Today.
void dateread(DateRec* rec);

// For tests: every setting and state back to its initial value and the
// kit's allocations freed, as before the first clr_scrn.
void kit_reset();
// For tests: what is wrong with the window stack and its save pool (levels
// in order, each slot right after the one below, free levels above W_NUM,
// the pool's bytes all accounted for), or nullptr when nothing is.
const char* kit_check();
