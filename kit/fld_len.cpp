// Width on screen of a field, from its justify code, digits and decimals.
#include "kit/kit.h"

int fld_len(int just, int len, int dec) {
    // The same limits as the field editor applies, so the width agrees with
    // what justify writes.
    if (dec < 0) dec = 0;
    if (dec > 8) dec = 8;
    if (just <= J_CENTRE) {
        if (len > 254) len = 254;
    } else if (len > 24) {
        len = 24;
    }
    if (just <= J_WHOLE) return len;
    if (just == J_DATE) return 8;
    int width = len + dec + 1;
    if (len == 0) width += 1;
    if (dec != 0) width += 1;
    if (just == J_COMMAS) width += (len - 1) / 3;
    return width;
}
