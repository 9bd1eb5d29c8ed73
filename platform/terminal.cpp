// STUB: not built yet.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

void con_use_terminal() {
    std::fprintf(stderr, "korvanta: terminal backend not built yet\n");
    std::exit(202);
}
