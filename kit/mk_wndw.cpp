// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int mk_wndw(int, int, int, int, const char*) { return -1; }
