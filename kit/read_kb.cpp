// "Press any key": the idle hook, then one key read and discarded.
#include "kit/kit.h"

void read_kb() {
    uint8_t kept = INCHAR;
    scrnsave(0);
    grabchar();
    INCHAR = kept;
}
