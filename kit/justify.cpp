// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void justify(int, char* out, const void*, int, int) { out[0] = 0; }
