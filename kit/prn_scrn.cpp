// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int prn_scrn() { return 0; }
