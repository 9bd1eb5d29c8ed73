// The one key reader: a PC key pair to a one-byte key code, with the keys
// that work everywhere (Alt-X, Ctrl-Break, Alt-P) handled here.
#include "kit/kit.h"
#include "platform/console.h"

int grabchar() {
    // Alt-X answered no and Alt-P are never seen by the caller: the next
    // key takes their place.
    for (;;) {
        INCHAR = con_getch();
        INCHAR_F = INCHAR != 0 ? 0 : con_getch();
        _KEY_CHAR = INCHAR != 0;
        if (INCHAR == 0 && INCHAR_F == 0) INCHAR_F = SC_ALT_X;  // Ctrl-Break
        if (_D_ERROR) disp_err("", 0);
        if (!key_printable(INCHAR)) {
            check_f();
            if (INCHAR == K_NONE && INCHAR_F == SC_ALT_X) continue;
        }
        // Only the key prints: the character of the same code (è) is typed.
        if (INCHAR == K_ALTP && !_KEY_CHAR) {
            disp_err("Printing the screen", 1);
            // A printer failure stays on the screen until the next key.
            if (prn_scrn() == 0) disp_err("", 0);
            continue;
        }
        return INCHAR;
    }
}
