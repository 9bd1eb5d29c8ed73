// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int opneeds() { return 0; }
int gopneeds() { return 0; }
