// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int filenam() { return 0; }
int cfilenam() { return 0; }
