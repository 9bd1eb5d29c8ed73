// Colour code and attribute to the attribute byte CLR_CODE.
#include <utility>

#include "kit/kit.h"

namespace {

const uint8_t MONO[8] = {0x07, 0x0F, 0x70, 0x8F, 0x00, 0x01, 0x09, 0x78};

// A code or ALT_CLR outside the table falls back to entry 0 instead of
// reading past it.
const CLR_TYPE& entry(int i) { return i >= 0 && i < 7 ? COLOR[i] : COLOR[0]; }

}  // namespace

void set_clr(int code, int attrib) {
    if (COLOR_SC == 0) {
        CLR_CODE = attrib >= 0 && attrib < 8 ? MONO[attrib] : MONO[0];
        return;
    }
    if (code == PREV_CODE) {
        code = OLD_CODE;
        attrib = OLD_BRIG;
    }
    const CLR_TYPE* pair;
    if (code == ER_CODE) {
        pair = &ER_COLOR;
    } else if (code == TOP_CODE) {
        pair = &TOP_CLR;
    } else {
        if (code < 0 || code >= 7) code = 0;
        pair = &COLOR[code];
        OLD_CODE = (int16_t)code;
        OLD_BRIG = (ATTRIB)attrib;
    }
    if (attrib >= 5) pair = &entry(pair->ALT_CLR);

    int fore = pair->FORE, back = pair->BACK;
    switch (attrib) {
    // clang-format off
    case 1: case 6: fore += 8; break;
    case 2: case 7: std::swap(fore, back); break;
    case 3: case 8: fore += 0x88; break;
    // clang-format on
    case 4: fore = back; break;
    default: break;
    }
    CLR_CODE = (uint8_t)(back * 16 + fore);
}
