// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int accept(void*, int, int, int, int) { return 0; }
