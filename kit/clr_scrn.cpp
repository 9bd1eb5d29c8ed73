// The kit's start-up on the first call; on every call a blank screen with
// no window open, the status line and the message line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/internal.h"
#include "platform/console.h"

namespace {

const char IDENT[] = " KORVANTA window kit 2.0";

// Also the end of a failed allocation anywhere later on: the screen may
// not be writable then, and standard output reaches the user in any case.
[[noreturn]] void no_heap() {
    std::fputs("No Heap memory - #204\n", stdout);
    std::fflush(stdout);
    goodbye(204);
}

[[noreturn]] void no_heap_on_screen() {
    disp_err("No Heap memory", 204);
    // A terminal's second screen takes the message line with it; the
    // outcome line is repeated on the normal screen.
    con_outcome("No Heap memory - #204");
    goodbye(204);
}

void start_up() {
    _brkflag = (int16_t)con_get_break();
    con_set_break(0);
    con_on_break(tkwbrk);
    con_on_no_memory(no_heap);
    // Behind the small-terminal notice no question can be seen: Alt-X ends
    // the program at once.
    con_on_leave([] { goodbye(0); });

    _SIZMEM = con_free_memory();
    if (MAX_WIND > 65000) MAX_WIND = 65000;
    if ((int64_t)MAX_WIND + 5000 > _SIZMEM) {
        std::printf(" Too little memory allocated - 203\n %lld %lld", (long long)_SIZMEM, (long long)MAX_WIND + 5000);
        std::fflush(stdout);
        goodbye(203);
    }

    con_cursor_shape(0x05, 0x1A);
    int mode = con_video_mode();
    EGA_SCRN = (uint8_t)mode;
    _MODE_SAVED = true;
    COLOR_SC = mode == 7 ? 0 : 3;
    if (mode != 3) con_set_video_mode(3);
    SCRN_PTR = COLOR_SC ? CLR_SEG : MONO_SEG;

    MAX_WIND -= 3 * SCRN_WID + 11 * _WINDW;
    WINDOW = _WINDW ? (WINDW*)std::calloc(_WINDW, sizeof(WINDW)) : nullptr;
    MEM_LINE = (uint8_t*)std::calloc(2 * SCRN_WID + 3, 1);
    if (!WINDOW || !MEM_LINE) no_heap();
    _DOFF = (uint16_t)(uintptr_t)MEM_LINE;
    _DSEG = (uint16_t)((uintptr_t)MEM_LINE >> 16);

    top_spot(1);

    _RFILES = (RECFILE*)std::calloc(MAXFILES ? MAXFILES : 1, sizeof(RECFILE));
    if (!_RFILES) no_heap_on_screen();
    _RFILES_N = MAXFILES;
    const char* std_names[3] = {"stdin", "stdout", "stderr"};
    for (int i = 0; i < 3 && i < MAXFILES; ++i) std::strcpy(_RFILES[i].name, std_names[i]);
    for (int i = 5; i < MAXFILES; ++i) {
        _RFILES[i].buffer = (char*)std::malloc(DISCBLCK + 2 > 0 ? DISCBLCK + 2 : 1);
        if (!_RFILES[i].buffer) no_heap_on_screen();
    }

    top_spot(1);
    int codes = _COLORS > 1 ? _COLORS - 1 : 1;
    for (int i = 1; i < _WINDW; ++i) {
        WINDOW[i].P = 3;
        WINDOW[i].CODE = (int16_t)(FIRST_WINDOW_CODE + (i - 1) % codes);
    }

    WINDW& w0 = WINDOW[0];
    w0.X = TOP_LINE;
    w0.Y = 0;
    w0.H = (uint8_t)(SCRN_LEN - TOP_LINE);
    w0.W = (uint8_t)(SCRN_WID + 1);
    w0.P = 3;
    w0.CODE = SCREEN_CODE;
    _WPOOL = MAX_WIND;
    w0.SCREEN = (uint8_t*)std::malloc(MAX_WIND > 0 ? MAX_WIND : 1);
    w0.FUNCTION = (char*)std::calloc(35, 1);
    if (!w0.SCREEN || !w0.FUNCTION) no_heap_on_screen();
    W_NUM = 0;
}

}  // namespace

void clr_scrn(const char* title) {
    if (!CLR_INIT) con_atexit(exit_check);
    errno = 0;
    xgoodbye = 0;
    // The title may be window 0's own (clearing level 0 passes it): centred
    // apart from it, in the 32 characters of the status line's title.
    char centred[33];
    justify(J_CENTRE, centred, title, 32, 0);

    if (!CLR_INIT) start_up();

    set_clr(SCREEN_CODE, low);
    for (int r = 1; r <= SCRN_LEN; ++r)
        for (int c = 1; c <= SCRN_WID; ++c)
            if (uint8_t* p = scrn_cell(r, c)) {
                p[0] = ' ';
                p[1] = CLR_CODE;
            }

    disp_err(IDENT, 1);
    if (!CLR_INIT) {
        idleloop(7);
        CLR_INIT = 1;
    }

    std::strcpy(WINDOW[0].FUNCTION, centred);

    for (int n = W_NUM < _WINDW ? W_NUM : _WINDW - 1; n >= 1; --n) {
        WINDW& w = WINDOW[n];
        MAX_WIND += (int32_t)wndw_slot(w.H, w.W);
        w.X = w.Y = w.H = w.W = 0;
        w.P = 3;
    }

    _D_MSG = _D_ERROR = 1;
    W_NUM = 0;
    errno = 0;
    top_spot(0);
    disp_err("", 0);
    disp_msg("", 0);
    set_crsr(1, 1);
}
