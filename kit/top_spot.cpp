// The status line on row 1: title, memory gauge, insert state, disc gauge
// and date, all or one of them; and the low-memory warning.
#include <cstdio>

#include "kit/kit.h"
#include "platform/console.h"

namespace {

// part * 100 / whole, rounded down, without overflow for any host figure.
unsigned long percent(uint64_t part, uint64_t whole) { return (unsigned long)((unsigned __int128)part * 100 / whole); }

void low_memory(int number, int64_t free) {
    disp_err(" About to run out of memory!", number);
    disp_msg("Available memory (press a key)", (long)free);
    read_kb();
}

}  // namespace

void top_spot(int mode) {
    int64_t free = con_free_memory();
    if (TOP_LINE == 0) {
        if (free < MEM_WARN) low_memory(269, free);
        return;
    }
    int half = SCRN_WID / 2;
    char text[64];
    if (mode != 0) set_clr(TOP_CODE, low);
    switch (mode) {
    case 0: {
        const char* title = WINDOW && WINDOW[0].FUNCTION ? WINDOW[0].FUNCTION : "";
        set_clr(TOP_CODE, high);
        std::snprintf(text, sizeof text, "%-32.32s", title);
        scrn_map(text, 1, half - 15);
        set_clr(PREV_CODE, low);
        set_clr(TOP_CODE, low);
    }
        [[fallthrough]];
    case 1: {
        unsigned long pct = free > 0 && _SIZMEM > 0 ? percent((uint64_t)free, (uint64_t)_SIZMEM) : 0;
        // The host's free memory may grow past the start-up figure; a gauge
        // of what is left never shows more than all of it.
        if (pct > 100) pct = 100;
        std::snprintf(text, sizeof text, "Memory =%3lu%% ", pct);
        scrn_map(text, 1, 1);
        if (free < MEM_WARN || pct < 1) {
            set_clr(PREV_CODE, low);
            low_memory(270, free);
            set_clr(TOP_CODE, low);
        }
        if (mode == 1) break;
    }
        [[fallthrough]];
    case 2:
        scrn_map(INS_FLAG ? " Ins:ON  " : " Ins:OFF ", 1, 15);
        if (mode == 2) break;
        [[fallthrough]];
    case 3: {
        uint64_t avail = 0, total = 0;
        if (!con_disk_free(&avail, &total) || total == 0) {
            scrn_map("Disc not found", 1, SCRN_WID - 14);
        } else {
            std::snprintf(text, sizeof text, " Disc =%3lu%%", percent(avail, total));
            scrn_map(text, 1, SCRN_WID - 10);
        }
        if (mode == 3) break;
    }
        [[fallthrough]];
    case 4: {
        DateRec today;
        char date[9];
        dateread(&today);
        date_out(date, &today);
        std::snprintf(text, sizeof text, " %s ", date);
        scrn_map(text, 1, SCRN_WID - 22);
        break;
    }
    default: break;
    }
    set_clr(PREV_CODE, low);
}
