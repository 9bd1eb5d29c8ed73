// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int fld_len(int, int len, int) { return len; }
