// The main menu and the growth sub-menu.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int buscontrol() {
    for (;;) {
        TOP_LINE = 1;
        clr_scrn("");
        switch (top_menu("Financials&Growth&Ratios&", 15, 3)) {
        case 0:
            // The console's own clear, not the kit's: a blank screen and no
            // closing message.
            con_clear();
            xgoodbye = 1;
            con_exit(0);
        case 1:
            prassets();
            prliabilities();
            princome();
            break;
        case 2: secontrol(); break;
        case 3:
            prratio();
            doratio();
            break;
        default: break;
        }
    }
}

int secontrol() {
    for (;;) {
        mk_wndw(2, 20, 6, 32, "GROWTH");
        int r = menu("Display&Entry&", 10, 2, 1);
        if (r == 0) return 0;
        if (r == 1) prgrowth();
        else if (r == 2) growth();
        rm_wndw();
    }
}
