// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int v_bool(int) { return 0; }
