// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int tkwbrk() { return 1; }
int tkwerror(uint16_t, uint16_t) { return 0; }
