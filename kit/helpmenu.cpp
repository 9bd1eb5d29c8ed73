// The help window of the menus: how to choose an item, until Esc.
#include "kit/kit.h"
#include "platform/console.h"

void helpmenu(int) {
    static const struct {
        int row, col;
        ATTRIB attrib;
        const char* text;
    } lines[] = {
        // clang-format off
        {1, 2, high, "Select item with Cursor and TAB keys,"},
        {2, 2, high, "    or enter first characters of name."},
        {3, 2, high, "Press ENTER key when selection is made."},
        {4, 2, high, "Press F10 (QUIT) key to quit the menu."},
        {5, 2, high, "Press ALT-X keys to quit the program."},
        {6, 5, low, "<< Press ESC key to continue >>"},
        // clang-format on
    };
    CURSR saved = _CURSOR;
    if (mk_wndw(SCRN_LEN - 8, 19, SCRN_LEN - 1, 61, "Menu help window") < 1) {
        disp_err(" Could not open help window", 261);
        return;
    }
    for (const auto& l : lines) display(l.text, l.row, l.col, l.attrib);
    do scrnsave(0);
    while (grabchar() != K_ESC);
    // The caller must not take the Esc for its own key.
    INCHAR = K_F1;
    if (rm_wndw() < 1) disp_err(" Could not remove window!", 262);
    set_crsr(saved.X, saved.Y);
}
