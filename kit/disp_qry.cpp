// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

uint8_t disp_qry(const char*) { return 0; }
