// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int tput(int, int, const char*) { return 0; }
int flput(int, int, float) { return 0; }
int fldput(int, int, float) { return 0; }
int prompt(char*, int, int, int) { return 0; }
