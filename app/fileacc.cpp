// STUB: not built yet.
#include "app/app.h"
#include "kit/kit.h"
#include "platform/console.h"

int strup(char*) { return 0; }
int appndstr(const char*, char*) { return 0; }
char* strfld(const char*, int, char* to) { to[0] = 0; return to; }
