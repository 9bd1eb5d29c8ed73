// Whether a key ends a field (1), edits it (0), or was handled here (-1).
#include "kit/kit.h"

namespace {

// The key's word in KEYMATCH, or -1 for keys that are never looked up.
int keymatch_word(int key) {
    if (key >= 0 && key < K_PRINT_FIRST) return key / 16;
    if (key >= 128 && key < K_F10) return (key - 96) / 16;
    if (key >= K_F10 && key <= 255) return (key - 128) / 16;
    return -1;
}

const char* const NOT_ACTIVE[7] = {
    " Search facility not active", " Move facility not active", " Record insert not active",
    " Record delete not active",   " Zoom facility not active", " Amend facility not active",
    " Key Change not active",
};

}  // namespace

int isendch(char* text, int key, int attr) {
    if (key == K_ENTER) return 1;
    if (key_graphic(key)) return 0;
    int word = keymatch_word(key);
    if (word >= 0 && (KEYMATCH[word] >> (key % 16) & 1)) return 1;
    if (key == K_ESC) {
        top_spot(0);
        return -1;
    }
    if (key == K_F1) {
        int result = helpscrn(text);
        set_clr(WINDOW[W_NUM].CODE, attr);
        return result;
    }
    if (key == K_F2) return -1;
    if (key >= K_F3 && key <= K_F9) {
        disp_err(NOT_ACTIVE[key - K_F3], 310 + (key - K_F3));
        return -1;
    }
    if (key == K_F10) return 1;
    return 0;
}
