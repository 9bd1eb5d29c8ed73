// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

void date_out(char* text, const DateRec*) { text[0] = 0; }
