// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int top_menu(const char*, int, int) { return 0; }
