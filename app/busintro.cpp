// The title screen.
#include "app/app.h"
#include "kit/kit.h"

int intro() {
    CLR_TONE = 0;
    TOP_LINE = 0;
    clr_scrn("");
    tput(7, 21, "KORVANTA 2.0");
    tput(10, 32, "Distributed by");
    tput(11, 23, "the KORVANTA project, everywhere");
    tput(12, 29, "Published 1990 - 2026");
    tput(13, 19, "Written by the KORVANTA developers");
    tput(18, 25, "Questions and reports: see README");
    disp_msg("Press any key to continue", 1);
    read_kb();
    clr_scrn("");
    TOP_LINE = 1;
    return 0;
}
