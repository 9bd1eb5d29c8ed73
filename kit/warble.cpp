// The speaker: a continuous tone of 1193182 / divisor Hz, or silence.
#include "kit/kit.h"
#include "platform/console.h"

void warble(int divisor) {
    if (divisor == 0) {
        con_tone(0);
        return;
    }
    con_tone(divisor < 16 ? 16 : divisor);
}
