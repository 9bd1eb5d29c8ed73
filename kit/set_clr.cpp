// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void set_clr(int, int) {}
