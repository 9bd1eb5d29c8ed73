// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

void reprompt(LineItem&, int, int) {}
void reflput(int, const YearTotals&) {}
