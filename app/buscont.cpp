// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int buscontrol() { con_exit(0); }
int secontrol() { return 0; }
