// A yes/no answer key: 2 yes, 1 no, 0 neither. ASCII upper case only.
#include "kit/kit.h"

int v_bool(int ch) {
    ch &= 0xFF;
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (ch == BOOL_YES) return 2;
    if (ch == BOOL_NO) return 1;
    return 0;
}
