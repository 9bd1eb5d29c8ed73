// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int helpscrn(const char*) { return 0; }
