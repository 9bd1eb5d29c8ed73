// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int finsav() { return 0; }
int growsav() { return 0; }
void mess() {}
