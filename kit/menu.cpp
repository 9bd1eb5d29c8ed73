// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int menu(const char*, int, int, int) { return 0; }
