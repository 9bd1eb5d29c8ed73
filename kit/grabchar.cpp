// STUB: not built yet.
#include "kit/kit.h"
#include "platform/console.h"

int grabchar() { return INCHAR = con_getch(); }
