// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void scrn_map(const char*, int, int) {}
