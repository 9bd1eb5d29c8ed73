// The idle hook before a key read: waits for a key up to |SAVEWAIT| ticks;
// after that idle time, record files open for writing are committed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kit/kit.h"
#include "platform/console.h"

void scrnsave(uint16_t) {
    if (con_kbhit()) return;
    if (con_wait_key((uint32_t)std::abs((int)SAVEWAIT))) return;
    if (con_kbhit()) return;
    for (int i = 5; i < std::min((int)MAXFILES, _RFILES_N); ++i) {
        RECFILE& f = _RFILES[i];
        if (f.name[0] == 0 || f.mode < 'A' || f.mode > 'Z' || !f.stream) continue;
        std::fflush(f.stream);
        int copy = dup(f.handle);
        if (copy >= 0) close(copy);
    }
}
