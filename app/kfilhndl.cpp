// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int header(const char*) { return 0; }
int gheader(const char*) { return 0; }
