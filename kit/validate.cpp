// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int validate(char*, int, int, int) { return 1; }
