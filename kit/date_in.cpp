// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void date_in(DateRec*, const char*) {}
