// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void display(const char*, int, int, int) {}
