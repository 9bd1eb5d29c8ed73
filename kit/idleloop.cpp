// A timed pause in clock ticks. A key already waiting is read (so the keys
// that work everywhere still act) and discarded first.
#include <cstdlib>

#include "kit/kit.h"
#include "platform/console.h"

void idleloop(int ticks) {
    if (con_kbhit()) read_kb();
    if (ticks == 0) return;
    con_sleep((uint32_t)std::abs(ticks));
}
