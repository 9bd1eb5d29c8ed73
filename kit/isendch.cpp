// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int isendch(char*, int, int) { return 0; }
