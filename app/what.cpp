// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int app_main() {
    CLR_TONE = 0;
    intro();
    buscontrol();
    return 0;
}

int prratio() { return 0; }
int doratio() { return 0; }
int growth() { return 0; }
int grchek() { return 0; }
int yrmult() { return 0; }
int grproj() { return 0; }
int prgrowth() { return 0; }
