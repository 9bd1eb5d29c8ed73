// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

double amount(const char*) { return 0; }
float tofloat(long double v) { return (float)v; }
void app_reset() {}
