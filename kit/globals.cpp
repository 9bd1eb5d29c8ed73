// The kit's settings and screen state with their initial values.
#include <cstdlib>

#include "kit/internal.h"
#include "platform/console.h"

int16_t SAVEWAIT;
int16_t A_TRACK;
uint16_t CLR_PTR;
uint16_t CLR_SEG;
uint16_t MONO_SEG;
uint8_t INCHAR;
uint8_t INCHAR_F;
uint8_t INS_FLAG;
uint8_t CLR_TONE;
CLR_TYPE COLOR[7];
CLR_TYPE TOP_CLR;
CLR_TYPE ER_COLOR;
ATTRIB ACC_DISP;
uint8_t ERR_BEEP;
uint8_t FLD_FULL;
uint8_t _WINDW;
uint8_t _COLORS;
uint8_t SCRN_LEN;
uint8_t SCRN_WID;
uint8_t TOP_LINE;
int (*TOP_QUIT)();
uint8_t MAXFILES;
uint8_t D_FORMAT;
uint8_t D_PUNCT;
uint8_t D_20XX;
uint8_t PERIOD;
uint8_t COMMA;
uint8_t BOOL_YES;
uint8_t BOOL_NO;
uint16_t KEYMATCH[8];
int16_t DISCBLCK;
int16_t MEM_WARN;
int32_t MAX_WIND;
uint16_t _stklen;

uint8_t COLOR_SC;
uint8_t EGA_SCRN;
uint16_t SCRN_PTR;
uint8_t CLR_CODE;
int16_t OLD_CODE;
ATTRIB OLD_BRIG;
uint8_t CLR_INIT;
WINDW* WINDOW;
uint8_t W_NUM;
CURSR _CURSOR;
uint8_t* MEM_LINE;
uint16_t _DOFF;
uint16_t _DSEG;
int64_t _SIZMEM;
uint8_t _D_ERROR;
uint8_t _KEY_CHAR;
uint8_t _D_MSG;
int16_t _brkflag;
int xgoodbye;
RECFILE* _RFILES;
int _RFILES_N;

// Set once the first clr_scrn has recorded the video mode (goodbye needs it).
bool _MODE_SAVED;
int32_t _WPOOL;

uint8_t* scrn_mem() { return con_screen + CLR_PTR; }

uint8_t* scrn_cell(int row, int col) {
    long long off = CLR_PTR + ((long long)(row - 1) * SCRN_WID + (col - 1)) * 2;
    if (row < 1 || col < 1 || off < 0 || off + 2 > (long long)sizeof con_screen) return nullptr;
    return con_screen + off;
}

static void free_all() {
    if (_RFILES) {
        for (int i = 0; i < _RFILES_N; ++i) std::free(_RFILES[i].buffer);
        std::free(_RFILES);
    }
    if (WINDOW) {
        std::free(WINDOW[0].SCREEN);
        std::free(WINDOW[0].FUNCTION);
        std::free(WINDOW);
    }
    std::free(MEM_LINE);
}

void kit_reset() {
    free_all();
    SAVEWAIT = 900;
    A_TRACK = -1;
    CLR_PTR = 0;
    CLR_SEG = 0xB800;
    MONO_SEG = 0xB000;
    INCHAR = 0x20;
    INCHAR_F = 0;
    INS_FLAG = 1;
    CLR_TONE = 1;
    COLOR[0] = {green, black, 6};
    COLOR[1] = {white, blue, 3};
    COLOR[2] = {cyan, black, 4};
    COLOR[3] = {cyan, red, 5};
    COLOR[4] = {white, magenta, 2};
    COLOR[5] = {yellow, black, 1};
    COLOR[6] = {white, red, 0};
    TOP_CLR = {yellow, magenta, 6};
    ER_COLOR = {green, red, 6};
    ACC_DISP = reverse;
    ERR_BEEP = 2;
    FLD_FULL = 1;
    _WINDW = 10;
    _COLORS = 7;
    SCRN_LEN = 25;
    SCRN_WID = 80;
    TOP_LINE = 1;
    TOP_QUIT = nullptr;
    MAXFILES = 20;
    D_FORMAT = 'U';
    D_PUNCT = '/';
    D_20XX = 10;
    PERIOD = '.';
    COMMA = ',';
    BOOL_YES = 'Y';
    BOOL_NO = 'N';
    for (auto& k : KEYMATCH) k = 0;
    KEYMATCH[0] = 1 << K_PGDN | 1 << K_UP | 1 << K_CENTER;                                           // 0x0428
    KEYMATCH[1] = 1 << (K_PGUP - 16) | 1 << (K_HOME - 16) | 1 << (K_DOWN - 16) | 1 << (K_END - 16);  // 0x0584
    DISCBLCK = 512;
    MEM_WARN = 4096;
    MAX_WIND = 15000;
    _stklen = 10000;

    COLOR_SC = 0;
    EGA_SCRN = 0;
    SCRN_PTR = 0;
    CLR_CODE = 0;
    OLD_CODE = 0;
    OLD_BRIG = low;
    CLR_INIT = 0;
    WINDOW = nullptr;
    W_NUM = 0;
    _CURSOR = {0, 0};
    MEM_LINE = nullptr;
    _DOFF = _DSEG = 0;
    _SIZMEM = 0;
    _D_ERROR = _D_MSG = 0;
    _KEY_CHAR = 0;
    _brkflag = 0;
    xgoodbye = 0;
    _RFILES = nullptr;
    _RFILES_N = 0;
    _MODE_SAVED = false;
    _WPOOL = 0;
}

namespace {
struct InitialValues {
    InitialValues() { kit_reset(); }
} initial_values;
}  // namespace
