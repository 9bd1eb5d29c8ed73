// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void read_kb() {}
