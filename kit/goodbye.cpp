// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void goodbye(int code) { con_exit(code); }
void exit_check() {}
