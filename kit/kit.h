// The text-window kit: its types, settings, screen state and public
// operations. The kit knows nothing of finance; it reaches the host only
// through platform/console.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- types

enum COLOR_OF : int16_t { black, blue, green, cyan, red, magenta, yellow, white };

enum ATTRIB : int16_t { low, high, reverse, blink, blank, alt_low, alt_high, alt_reverse };

struct CLR_TYPE {
    COLOR_OF FORE;
    COLOR_OF BACK;
    int16_t ALT_CLR;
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

enum : uint8_t {
    K_PGDN = 3, K_RIGHT = 4, K_UP = 5, K_DEL = 7, K_BS = 8, K_TAB = 9, K_CENTER = 10,
    K_STAB = 11, K_ENTER = 13, K_PGUP = 18, K_LEFT = 19, K_CBS = 20, K_INS = 22,
    K_HOME = 23, K_DOWN = 24, K_END = 26, K_ESC = 27, K_ALTP = 138,
    K_F1 = 168, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10,
};

// ------------------------------------------------------------- settings

extern int16_t SAVEWAIT;
extern int16_t A_TRACK;
extern uint16_t CLR_PTR;
extern uint16_t CLR_SEG;
extern uint16_t MONO_SEG;
extern uint8_t INCHAR;
extern uint8_t INCHAR_F;
extern uint8_t INS_FLAG;
extern uint8_t CLR_TONE;
extern CLR_TYPE COLOR[7];
extern CLR_TYPE TOP_CLR;
extern CLR_TYPE ER_COLOR;
extern ATTRIB ACC_DISP;
extern uint8_t ERR_BEEP;
extern uint8_t FLD_FULL;
extern uint8_t _WINDW;
extern uint8_t _COLORS;
extern uint8_t SCRN_LEN;
extern uint8_t SCRN_WID;
extern uint8_t TOP_LINE;
extern uint8_t MAXFILES;
extern uint8_t D_FORMAT;
extern uint8_t D_PUNCT;
extern uint8_t D_20XX;
extern uint8_t PERIOD;
extern uint8_t COMMA;
extern uint8_t BOOL_YES;
extern uint8_t BOOL_NO;
extern uint16_t KEYMATCH[8];
extern int16_t DISCBLCK;
extern int16_t MEM_WARN;
extern int32_t MAX_WIND;
extern uint16_t _stklen;

// ---------------------------------------------------------- screen state

extern uint8_t COLOR_SC;
extern uint8_t EGA_SCRN;
extern uint16_t SCRN_PTR;
extern uint8_t CLR_CODE;
extern int16_t OLD_CODE;
extern ATTRIB OLD_BRIG;
extern uint8_t CLR_INIT;
extern WINDW* WINDOW;
extern uint8_t W_NUM;
extern CURSR _CURSOR;
extern uint8_t* MEM_LINE;
extern uint16_t _DOFF;
extern uint16_t _DSEG;
extern int64_t _SIZMEM;  // host figures are wide
extern uint8_t _D_ERROR;
extern uint8_t _D_MSG;
extern int16_t _brkflag;
extern int xgoodbye;
extern RECFILE* _RFILES;  // MAXFILES slots
extern int _RFILES_N;      // slots allocated in _RFILES
extern bool _MODE_SAVED;   // the start-up has recorded EGA_SCRN

// Screen memory as the kit addresses it: SCRN_PTR's screen from CLR_PTR.
uint8_t* scrn_mem();
// The cell at screen row `row`, column `col` (from 1, SCRN_WID to a row), or
// nullptr where that lies outside the console's memory.
uint8_t* scrn_cell(int row, int col);
// The text of a message-line area: msg right-aligned in `room` cells; a
// number other than 1 is added as " #" and "%5ld", taking cells from the
// text when it is wider, so it is always shown whole.
void msg_text(char* out, size_t size, const char* msg, long number, int room);

// ------------------------------------------------------------ operations

void set_clr(int code, int attrib);
void set_crsr(int row, int col);
void scrn_map(const char* str, int row, int col);
void clr_scrn(const char* title);

int mk_wndw(int top, int left, int bottom, int right, const char* title);
int rm_wndw();
void clr_wndw();
void box_scrn();

void display(const char* str, int row, int col, int attrib);
void disp_msg(const char* msg, long number);
void disp_err(const char* msg, long number);
uint8_t disp_qry(const char* question);
int v_bool(int ch);
void warble(int divisor);

void top_spot(int mode);
void scrnsave(uint16_t cursor);
int prn_scrn();

[[noreturn]] void goodbye(int code);
void check_f();
// The break handler: leaves the screen as it is (the break reaches the key
// reader as the terminate question) and returns 1, go on.
int tkwbrk();
// Returns 3 (fail the call) for a disk error, 0 (ignore) otherwise.
int tkwerror(uint16_t errcode, uint16_t devword);
void exit_check();

int grabchar();
void read_kb();
void idleloop(int ticks);

int top_menu(const char* items, int width, int start);
void helpmenu(int item);
int menu(const char* items, int width, int start, int cols);

int accept(void* data, int just, int attr, int len, int dec);
int isendch(char* text, int key, int attr);
int helpscrn(const char* text);
int fld_len(int just, int len, int dec);
void justify(int just, char* out, const void* in, int len, int dec);
int validate(char* text, int just, int len, int dec);

void date_out(char* text, const DateRec* rec);
void date_in(DateRec* rec, const char* text);
void dateread(DateRec* rec);

// For tests: every setting and state back to its initial value and the
// kit's allocations freed, as before the first clr_scrn.
void kit_reset();
