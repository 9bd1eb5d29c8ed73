// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int rm_wndw() { return -1; }
