// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int intro() { return 0; }
