// The field editor: shows a value in a field at the window cursor, edits
// it with the editing keys, checks it and stores it when an end key leaves
// the field.
#include <cstring>

#include "kit/kit.h"

namespace {

struct Edit {
    void* data;
    int just, attr, len, dec;
    int width;
    int srow, scol;  // the window cursor at entry: the field's first cell
    int rowlen;      // field cells on one window row
    int home;        // start position: last cell for number codes
    char text[256];  // the working text: width characters and a NUL
    int pos;
    int typed;
    bool edited;
    bool first;
};

bool text_code(int just) { return just_text(just); }
// Codes whose text fills from the right.
bool right_code(int just) { return just == J_WHOLE || just == J_COMMAS || just == J_SIGNED || just == J_DIGITS; }
bool is_digit(int key) { return key >= '0' && key <= '9'; }

void place_cursor(const Edit& e) {
    if (e.pos < 0 || e.pos >= e.width) return;
    set_crsr(e.srow + e.pos / e.rowlen, e.scol + e.pos % e.rowlen);
}

void redraw(Edit& e, int attr) {
    display(e.text, e.srow, e.scol, attr);
    place_cursor(e);
}

void redraw_char(const Edit& e, int p) {
    char s[2] = {e.text[p], 0};
    display(s, e.srow + p / e.rowlen, e.scol + p % e.rowlen, e.attr);
}

// The working text from the caller's value, filled out to the field width.
void load(Edit& e) {
    justify(e.just, e.text, e.data, e.len, e.dec);
    int n = (int)strnlen(e.text, e.width);
    while (n < e.width) e.text[n++] = ' ';
    e.text[e.width] = 0;
}

void clear(Edit& e) {
    if (e.just == J_DATE) {
        DateRec empty{-80, 0, 0};
        char date[9];
        date_out(date, &empty);
        std::memcpy(e.text, date, 8);
    } else {
        std::memset(e.text, ' ', e.width);
    }
    e.text[e.width] = 0;
    e.typed = 0;
    e.pos = e.home;
    redraw(e, e.attr);
    e.first = true;
}

void undo(Edit& e) {
    load(e);
    e.pos = e.home;
    if (right_code(e.just)) {
        e.typed = 0;
        e.edited = false;
    }
    redraw(e, e.attr);
}

void store(Edit& e) {
    // A J_COMMAS field is stored in the J_SIGNED form.
    if (e.just == J_COMMAS) justify(J_SIGNED, (char*)e.data, e.text, e.len, e.dec);
    else if (e.just == J_DATE) date_in((DateRec*)e.data, e.text);
    else justify(e.just, (char*)e.data, e.text, e.len, e.dec);
    load(e);
    display(e.text, e.srow, e.scol, ACC_DISP);
    if (A_TRACK >= 0) A_TRACK = (int16_t)e.pos;
    disp_msg("", 0);
}

// Date cursor movements step over the separators at 2 and 5.
void step(Edit& e, int by) {
    e.pos += by;
    if (e.just == J_DATE && (e.pos == 2 || e.pos == 5)) e.pos += by > 0 ? 1 : -1;
}

// A typed character; true when the field filled, ended and was stored.
bool type_char(Edit& e, int key) {
    bool full;
    if (text_code(e.just)) {
        if (INS_FLAG) {
            std::memmove(e.text + e.pos + 1, e.text + e.pos, e.width - e.pos - 1);
            e.text[e.pos++] = (char)key;
            redraw(e, e.attr);
        } else {
            e.text[e.pos] = (char)key;
            redraw_char(e, e.pos++);
        }
        full = e.pos >= e.width;
    } else if (e.just >= J_WHOLE && e.just <= J_SIGNED) {
        if (e.just == J_WHOLE && !is_digit(key)) {
            disp_err(" Digits 0 through 9 only", 301);
            return false;
        }
        if (!is_digit(key) && key != ' ' && key != COMMA && key != PERIOD && key != '-' && key != '+') {
            disp_err(" Numeric characters only", 302);
            return false;
        }
        if (INS_FLAG) {
            if (!e.edited) std::memset(e.text, ' ', e.width);
            else std::memmove(e.text, e.text + 1, e.pos);
            e.text[e.pos] = (char)key;
            e.typed += 1;
        } else {
            e.text[e.pos--] = (char)key;
        }
        e.edited = true;
        display(e.text, e.srow, e.scol, e.attr);
        full = INS_FLAG ? e.typed >= e.width : e.pos < 0;
    } else if (e.just == J_DATE) {
        if (!is_digit(key)) {
            disp_err(" Digits 0 thru 9 only", 303);
            return false;
        }
        e.text[e.pos] = (char)key;
        redraw_char(e, e.pos);
        step(e, 1);
        full = e.pos >= e.width;
    } else {
        disp_err("Invalid Justify code", 304);
        disp_msg(" Value of Justify code is", e.just);
        return false;
    }

    if (full) {
        if (FLD_FULL && validate(e.text, e.just, e.len, e.dec)) {
            INCHAR = K_ENTER;
            store(e);
            return true;
        }
        if (!right_code(e.just)) e.pos = e.width - 1;
        else if (INS_FLAG) e.typed -= 1;
        else e.pos += 1;
    }
    place_cursor(e);
    return false;
}

// The caller's limits on len and dec; false when the field cannot be
// edited (a whole number of no digits has no cell either).
bool fit_args(const void* data, int just, int* len, int* dec) {
    if (just == J_DATE) *len = 8, *dec = 0;
    if (*dec < 0) *dec = 0;
    if (*dec > 8) *dec = 8;
    if (just <= J_CENTRE) {
        *dec = 0;
        if (*len > 254) *len = 254;
    } else if (*len > 24) {
        *len = 24;
    }
    return *len >= 0 && !(*len == 0 && *dec == 0) && data && fld_len(just, *len, *dec) >= 1;
}

// The field at the window cursor, shown with the caller's value.
void open_field(Edit& e, void* data, int just, int attr, int len, int dec) {
    e.data = data;
    e.just = just, e.attr = attr, e.len = len, e.dec = dec;
    e.width = fld_len(just, len, dec);
    e.srow = _CURSOR.X;
    e.scol = _CURSOR.Y;
    e.rowlen = WINDOW[W_NUM].W - e.scol;
    if (e.rowlen < 1) e.rowlen = 1;
    e.home = right_code(just) ? e.width - 1 : 0;

    load(e);
    display(e.text, e.srow, e.scol, attr);
    e.pos = e.home;
    if (A_TRACK >= 0 && A_TRACK <= e.width - 1) e.pos = A_TRACK;
    place_cursor(e);
}

void rub_left(Edit& e) {
    if (e.just == J_DATE) {
        step(e, -1);
        return;
    }
    e.pos -= 1;
    e.typed -= 1;
    std::memmove(e.text + e.pos, e.text + e.pos + 1, e.width - e.pos - 1);
    e.text[e.width - 1] = ' ';
    redraw(e, e.attr);
}

void delete_here(Edit& e) {
    if (right_code(e.just)) {
        char gone = e.text[e.pos];
        std::memmove(e.text + 1, e.text, e.pos);
        e.text[0] = ' ';
        if (gone != ' ') e.typed += 1;
    } else {
        std::memmove(e.text + e.pos, e.text + e.pos + 1, e.width - e.pos - 1);
        e.text[e.width - 1] = ' ';
    }
    redraw(e, e.attr);
}

// A key that is not typed text; `end` is isendch's verdict, returned as 0
// where the key moved inside the field instead of leaving it.
int edit_key(Edit& e, int key, int end) {
    switch (key) {
    case K_LEFT:
        if (e.pos > 0) step(e, -1), end = 0;
        break;
    case K_RIGHT:
        if (e.pos < e.width - 1) step(e, 1), end = 0;
        break;
    case K_BS:
        if (e.pos > 0) rub_left(e), end = 0;
        break;
    case K_TAB:
        if (e.pos != e.width - 1) {
            end = 0;
            if (e.pos + 4 >= e.width - 1) e.pos = e.width - 1;
            else step(e, 4);
        }
        break;
    case K_STAB:
        if (e.pos != 0) {
            end = 0;
            if (e.pos < 4) e.pos = 0;
            else step(e, -4);
        }
        break;
    case K_DEL:
        if (e.just != J_DATE) delete_here(e);
        break;
    case K_CBS: clear(e); break;
    case K_INS:
        INS_FLAG = !INS_FLAG;
        top_spot(2);
        break;
    case K_F2: undo(e); break;
    case K_ESC:
    case K_ENTER:
    case K_F10:
    case K_F3:
    case K_F4:
    case K_F5:
    case K_F6:
    case K_F7:
    case K_F8:
    case K_F9: break;
    default:  // F1 after a failed help window comes here too
        if (end == 0) disp_err("Invalid function key", 305);
        break;
    }
    return end;
}

}  // namespace

int accept(void* data, int just, int attr, int len, int dec) {
    if (!fit_args(data, just, &len, &dec)) {
        disp_err(" Parameter error on accept", 300);
        read_kb();
        return -1;
    }
    Edit e{};
    open_field(e, data, just, attr, len, dec);

    for (;;) {
        scrnsave(0);
        int key = grabchar();
        bool graphic = key_graphic(key);
        // A national character typed (a code above 127 that came as a
        // character, not as a key code) is a character like any other: a
        // text field takes it, so that a caller can see and refuse it, and
        // a number field refuses it as it refuses a letter.
        bool national = key >= 128 && _KEY_CHAR && !graphic;
        // Only a character typed first replaces the value: a cursor, end or
        // editing key pressed first acts as in an edited field, so that a
        // value passed over is never lost. Every character typed counts,
        // whatever its code: a national one kept in front of the old value
        // would be cleared with it by the next key.
        bool typed = key_printable(key) || (key >= 128 && _KEY_CHAR);
        if (!e.first && (typed || (key < K_RUBOUT && key != K_ENTER && key != K_ESC && key != K_INS))) {
            if (typed) clear(e);
            e.first = true;
        }

        if (key_printable(key) || (graphic && text_code(just)) || national) {
            if (type_char(e, key)) return 0;
            continue;
        }
        if (graphic) {
            disp_err("Graphic char entry not allowed", 307);
            continue;
        }

        int end = isendch(e.text, key, attr);
        e.edited = true;
        if (key == K_NONE) return -1;
        if (key == K_CENTER) {
            // Ctrl-Enter leaves the caller's value as it was.
            undo(e);
            if (end == 1) {
                display(e.text, e.srow, e.scol, ACC_DISP);
                return 1;
            }
            place_cursor(e);
            continue;
        }
        end = edit_key(e, key, end);
        place_cursor(e);

        if (end == 1 && validate(e.text, just, len, dec)) {
            store(e);
            return INCHAR == K_ENTER ? 0 : 1;
        }
    }
}
