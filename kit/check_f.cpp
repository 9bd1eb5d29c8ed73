// Translation of a key that is not a plain printable character into its
// one-byte key code; Alt-X (and Ctrl-Break, which arrives as Alt-X) asks
// whether to end the program.
#include "kit/kit.h"

namespace {

const uint8_t EDIT_KEYS[13] = {23, 5, 18, 0, 19, 0, 4, 0, 26, 24, 3, 22, 7};  // 0x47..0x53
const uint8_t CTRL_F[10] = {186, 205, 201, 187, 200, 188, 203, 202, 204, 185};  // 0x5E..0x67
const uint8_t ALT_F[10] = {179, 196, 218, 191, 192, 217, 194, 193, 195, 180};  // 0x68..0x71
const uint8_t ALT_DIGIT[12] = {215, 216, 210, 208, 198, 181, 209, 207, 199, 182, 206, 197};  // 0x78..

// The key code of an extended key, or -1 when it has none.
int translate(int s) {
    if (s == 0x0F) return 11;
    if (s >= 0x10 && s <= 0x32) return s + 0x71;
    if (s >= 0x33 && s <= 0x46) return s + 0x6D;
    if (s >= 0x47 && s <= 0x53) return EDIT_KEYS[s - 0x47];
    if (s >= 0x54 && s <= 0x5D) return s + 0x88;
    if (s >= 0x5E && s <= 0x67) return CTRL_F[s - 0x5E];
    if (s >= 0x68 && s <= 0x71) return ALT_F[s - 0x68];
    if (s >= 0x72 && s <= 0x77) return s + 0x85;
    if (s >= 0x78 && s <= 0x83) return ALT_DIGIT[s - 0x78];
    if (s == 0x84) return 254;
    return -1;
}

}  // namespace

void check_f() {
    if (INCHAR != 0) {
        if (INCHAR == 127) INCHAR = 20;
        return;
    }
    if (INCHAR_F == 0x2D) {
        if (disp_qry(" Do you want to terminate")) goodbye(0);
        // Answered no: left as Alt-X, which tells the key reader to read
        // the next key in its place.
        INCHAR = 0;
        INCHAR_F = 0x2D;
        return;
    }
    int code = translate(INCHAR_F);
    if (code >= 0) {
        INCHAR = (uint8_t)code;
        INCHAR_F = 0;
    }
}
