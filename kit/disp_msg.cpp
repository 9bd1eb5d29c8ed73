// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void disp_msg(const char*, long) {}
