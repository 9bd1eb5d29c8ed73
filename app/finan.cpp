// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int finstrt() { return 0; }
int finfil() { return 0; }
int redo() { return 0; }
int prassets() { return 0; }
int prliabilities() { return 0; }
int princome() { return 0; }
