// The field editor's help window, closed again with Esc.
#include "kit/kit.h"

int helpscrn(const char* /*text*/) {
    CURSR at = _CURSOR;
    if (mk_wndw(8, 16, 17, 66, "HELP screen") < 1) {
        disp_err(" Could not open help window", 264);
        return 0;
    }
    display(" Move the cursor with the left and right cursor,", 1, 1, high);
    display("      or the TAB and Shift+TAB keys.", 2, 1, high);
    display(" Delete characters with DEL or Backspace keys.", 3, 1, high);
    display(" Use Ctrl+Backspace to delete the field contents.", 4, 1, high);
    display("F1:Help             F2:Undo             F10:Exit ", 6, 1, reverse);
    display("ALT-X:End Program             ALT-P:Print Screen ", 7, 1, reverse);
    display("<< Press ESC key to continue >>", 8, 10, low);
    do {
        scrnsave(0);
    } while (grabchar() != K_ESC);
    INCHAR = K_F1;
    if (rm_wndw() < 1) disp_err(" Could not remove window!", 265);
    set_crsr(at.X, at.Y);
    return -1;
}
