// The field editor driven by key sequences: typing, editing keys, end keys,
// help and undo, for text, number and date fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace {

// The field starts at window 0's row 3, column 5: screen row 4, column 5.
constexpr int ROW = 4, COL = 5;
constexpr uint8_t EDIT_ATTR = 0x20;  // code 0 reverse
constexpr uint8_t DONE_ATTR = 0x0A;  // code 0 high, used as ACC_DISP here
constexpr int KEYS_OUT = 1000 + CON_EXIT_EOF;

using Keys = std::vector<int>;
constexpr int X = 0x100;  // extended key: 0, then the scan code
const int ENTER = K_ENTER, CENTER = K_CENTER, ESC = K_ESC, BS = K_BS, TAB = K_TAB, CBS = K_CBS;
const int LEFT = X | SC_LEFT, RIGHT = X | SC_RIGHT, DOWN = X | SC_DOWN, UP = X | SC_UP, INS = X | SC_INS,
          DEL = X | SC_DEL, STAB = X | SC_SHIFT_TAB, F1 = X | SC_F1, F2 = X | SC_F2, F3 = X | SC_F3, F10 = X | SC_F10,
          ALT_F1 = X | SC_ALT_F1, ALT_A = X | SC_ALT_A, KEYPAD5 = X | SC_PAD5, HOME = X | SC_HOME;

Keys T(const char* s) {
    Keys k;
    for (; *s; ++s) k.push_back((unsigned char)*s);
    return k;
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void queue(const Keys& keys) {
    for (int k : keys)
        if (k & X) vcon::ext((uint8_t)k);
        else vcon::key((uint8_t)k);
}

void start() {
    start_kit();
    ACC_DISP = high;
    // The beep's pause would swallow the key queued after an error.
    ERR_BEEP = 0;
    set_crsr(3, 5);
}

// accept's result, or 1000 + the exit code when the run ended inside it
// (KEYS_OUT: it was waiting for a key when the queue ran out).
int edit(void* data, int just, int len, int dec, const Keys& keys) {
    queue(keys);
    int rc = 0;
    int ex = vcon::run([&] { rc = accept(data, just, reverse, len, dec); });
    return ex == -1 ? rc : 1000 + ex;
}

std::string field(int n) { return vcon::text(ROW, COL, n); }

bool field_attr(int n, uint8_t attr) {
    for (int c = COL; c < COL + n; ++c)
        if (vcon::attr(ROW, c) != attr) return false;
    return true;
}

// The hardware cursor as a field position on the field's first row.
int cursor_col() {
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, ROW - 1);
    return c + 1 - COL;
}

bool beeped(int number) {
    for (const vcon::Tone& t : vcon::state().tones)
        if (t.divisor == 1024 + 4 * (number % 256)) return true;
    return false;
}

}  // namespace

TEST(Accept, ShowsTheValueAndStoresOnEnter) {
    start();
    char data[20] = "  abc";
    EXPECT_EQ(edit(data, J_LEFT, 9, 2, {}), KEYS_OUT);
    EXPECT_EQ(field(9), "abc      ");
    EXPECT_TRUE(field_attr(9, EDIT_ATTR));
    EXPECT_EQ(cursor_col(), 0);

    start();
    EXPECT_EQ(edit(data, J_LEFT, 9, 2, {ENTER}), 0);
    EXPECT_STREQ(data, "abc      ");
    EXPECT_EQ(INCHAR, K_ENTER);
    EXPECT_TRUE(field_attr(9, DONE_ATTR));
    EXPECT_EQ(vcon::attr(ROW, COL + 9), 0x02);  // nothing past the field
}

TEST(Accept, TextKeySequences) {
    struct Case {
        const char* name;
        const char* data;
        int just, len;
        Keys keys;
        int rc;
        const char* stored;
        int inchar;
        bool fld_full = true;
    } cases[] = {
        {"first key replaces", "  abc", J_LEFT, 9, T("x") + Keys{ENTER}, 0, "x        ", K_ENTER},
        {"end key first keeps the value", "  abc", J_LEFT, 9, {DOWN}, 1, "abc      ", K_DOWN},
        {"cursor key first, then typing edits", "abc", J_LEFT, 9, Keys{RIGHT} + T("X") + Keys{ENTER}, 0, "aXbc     ",
         K_ENTER},
        {"tab first, then an end key", "abc", J_LEFT, 9, {TAB, HOME}, 1, "abc      ", K_HOME},
        {"del first deletes one", "abc", J_LEFT, 9, {DEL, ENTER}, 0, "bc       ", K_ENTER},
        {"other end key", "abc", J_LEFT, 9, T("xy") + Keys{UP}, 1, "xy       ", K_UP},
        {"F10 ends", "abc", J_LEFT, 5, T("q") + Keys{F10}, 1, "q    ", K_F10},
        {"fills and ends", "", J_LEFT, 9, T("abcdefghi"), 0, "abcdefghi", K_ENTER},
        {"full stays with FLD_FULL 0", "", J_LEFT, 9, T("abcdefghij") + Keys{ENTER}, 0, "abcdefghj", K_ENTER, false},
        {"insert drops the last", "", J_LEFT, 9, T("abcdefghi") + Keys{LEFT, LEFT, LEFT, LEFT} + T("X") + Keys{ENTER},
         0, "abcdXefgh", K_ENTER, false},
        {"overwrite", "", J_LEFT, 6, Keys{INS} + T("abc") + Keys{LEFT, LEFT} + T("X") + Keys{ENTER}, 0, "aXc   ",
         K_ENTER},
        {"backspace", "", J_LEFT, 6, T("abc") + Keys{BS} + T("Z") + Keys{ENTER}, 0, "abZ   ", K_ENTER},
        {"backspace at 0", "", J_LEFT, 6, Keys{BS, BS} + T("Z") + Keys{ENTER}, 0, "Z     ", K_ENTER},
        {"del", "", J_LEFT, 6, T("abcd") + Keys{LEFT, LEFT, LEFT, DEL} + T("Z") + Keys{ENTER}, 0, "aZcd  ", K_ENTER},
        {"tab and shift-tab", "", J_LEFT, 12,
         T("abcdefg") + Keys{STAB} + T("X") + Keys{TAB, TAB, TAB} + T("Y") + Keys{ENTER}, 0, "abcXdefg   Y", K_ENTER},
        {"shift-tab near start", "", J_LEFT, 8, T("ab") + Keys{STAB} + T("X") + Keys{ENTER}, 0, "Xab     ", K_ENTER},
        {"right stops at the end", "", J_LEFT, 3, T("a") + Keys{RIGHT, RIGHT, RIGHT, RIGHT} + T("b"), 0, "a b",
         K_ENTER},
        {"ctrl-backspace clears", "", J_LEFT, 6, T("abc") + Keys{CBS} + T("Z") + Keys{ENTER}, 0, "Z     ", K_ENTER},
        {"F2 restores the entry value", "  abc", J_LEFT, 6, T("xyz") + Keys{F2, ENTER}, 0, "abc   ", K_ENTER},
        {"F2 then typing inserts", "abc", J_ASIS, 6, T("x") + Keys{F2} + T("Z") + Keys{ENTER}, 0, "Zabc  ", K_ENTER},
        {"Esc stays in the field", "abc", J_LEFT, 6, Keys{ESC, ENTER}, 0, "abc   ", K_ENTER},
        {"graphic character", "", J_LEFT, 4, T("a") + Keys{ALT_F1} + Keys{ENTER}, 0, "a\xB3  ", K_ENTER},
        {"national characters typed", "", J_LEFT, 4, T("caf\x82"), 0, "caf\x82", K_ENTER},
        {"e grave typed, not Alt-P", "", J_LEFT, 4, T("\x8a") + Keys{ENTER}, 0, "\x8a   ", K_ENTER},
        {"a national character first replaces", "SAVE", J_LEFT, 4, T("\x8fSE") + Keys{ENTER}, 0, "\x8fSE ", K_ENTER},
        {"a box character typed first replaces", "abc", J_LEFT, 4, T("\xb3x") + Keys{ENTER}, 0, "\xb3x  ", K_ENTER},
        {"Alt-W, of the same code as e acute", "", J_LEFT, 4, T("ab") + Keys{X | SC_ALT_W, ENTER}, 0, "ab  ", K_ENTER},
        {"right-justified", "", J_RIGHT, 6, T("ab") + Keys{ENTER}, 0, "    ab", K_ENTER},
        {"centred", "", J_CENTRE, 6, T("ab") + Keys{ENTER}, 0, "  ab  ", K_ENTER},
        {"as typed", "", J_ASIS, 6, T(" ab") + Keys{ENTER}, 0, " ab   ", K_ENTER},
    };
    for (const Case& c : cases) {
        start();
        FLD_FULL = c.fld_full;
        char data[300];
        std::strcpy(data, c.data);
        EXPECT_EQ(edit(data, c.just, c.len, 0, c.keys), c.rc) << c.name;
        EXPECT_STREQ(data, c.stored) << c.name;
        EXPECT_EQ(INCHAR, c.inchar) << c.name;
        EXPECT_EQ(field(c.len), c.stored) << c.name;
        EXPECT_TRUE(field_attr(c.len, DONE_ATTR)) << c.name;
    }
}

TEST(Accept, CtrlEnterLeavesTheValue) {
    for (Keys keys : {Keys{CENTER}, T("xyz") + Keys{CENTER}, T("ab") + Keys{CBS, LEFT, CENTER}}) {
        start();
        char data[20] = "  abc";
        EXPECT_EQ(edit(data, J_LEFT, 9, 0, keys), 1);
        EXPECT_STREQ(data, "  abc");
        EXPECT_EQ(field(9), "abc      ");
        EXPECT_TRUE(field_attr(9, DONE_ATTR));
    }
}

TEST(Accept, InsKeySwitchesModeAndIndicator) {
    start();
    EXPECT_EQ(vcon::text(1, 15, 9), " Ins:ON  ");
    char data[10] = "";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, {INS}), KEYS_OUT);
    EXPECT_EQ(INS_FLAG, 0);
    EXPECT_EQ(vcon::text(1, 15, 9), " Ins:OFF ");
    // The mode stays for the next field: typing overwrites.
    set_crsr(3, 5);
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("ab") + Keys{LEFT} + T("c") + Keys{ENTER}), 0);
    EXPECT_STREQ(data, "ac  ");
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, {INS, INS, INS}), KEYS_OUT);
    EXPECT_EQ(vcon::text(1, 15, 9), " Ins:ON  ");
}

TEST(Accept, EscRedrawsTheStatusLine) {
    start();
    con_screen[(0 * 80 + 29) * 2] = 'Q';
    char data[10] = "abc";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, {ESC}), KEYS_OUT);
    EXPECT_EQ(vcon::ch(1, 30), ' ');
    EXPECT_EQ(field(4), "abc ");  // not cleared
}

TEST(Accept, NotActiveFunctionKeys) {
    const char* messages[7] = {
        " Search facility not active", " Move facility not active", " Record insert not active",
        " Record delete not active",   " Zoom facility not active", " Amend facility not active",
        " Key Change not active",
    };
    for (int i = 0; i < 7; ++i) {
        start();
        char data[10] = "abc";
        EXPECT_EQ(edit(data, J_LEFT, 4, 0, {F3 + i}), KEYS_OUT);
        EXPECT_TRUE(shows_error(messages[i], 310 + i)) << i;
        EXPECT_EQ(field(4), "abc ");
        EXPECT_STREQ(data, "abc");
    }
    // Enabled as an end key, F3 ends the field.
    start();
    end_key(K_F3);
    char data[10] = "abc";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("z") + Keys{F3}), 1);
    EXPECT_STREQ(data, "z   ");
    EXPECT_EQ(INCHAR, K_F3);
}

TEST(Accept, KeyMatchDecidesTheEndKeys) {
    // Right as an end key moves while it can, and ends the field at the last place.
    start();
    end_key(K_RIGHT);
    char data[10] = "";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("ab") + Keys{LEFT, LEFT, RIGHT, RIGHT, RIGHT}), KEYS_OUT);
    EXPECT_EQ(cursor_col(), 3);
    EXPECT_STREQ(data, "");
    start();
    end_key(K_RIGHT);
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("ab") + Keys{LEFT, LEFT, RIGHT, RIGHT, RIGHT, RIGHT}), 1);
    EXPECT_STREQ(data, "ab  ");
    EXPECT_EQ(INCHAR, K_RIGHT);

    // Down taken out of the end keys is an invalid function key.
    start();
    end_key(K_DOWN, false);
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("xy") + Keys{DOWN}), KEYS_OUT);
    EXPECT_TRUE(shows_error("Invalid function key", 305));
    EXPECT_EQ(field(4), "xy  ");
}

TEST(Accept, InvalidAndCodelessKeys) {
    start();
    char data[10] = "abc";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("x") + Keys{ALT_A}), KEYS_OUT);
    EXPECT_TRUE(shows_error("Invalid function key", 305));
    EXPECT_EQ(field(4), "x   ");

    // A national character in a number field is refused as a letter is.
    start();
    EXPECT_EQ(edit(data, J_COMMAS, 6, 2, T("1\x82")), KEYS_OUT);
    EXPECT_TRUE(shows_error("Numeric characters only", 302));
    EXPECT_TRUE(vcon::state().printed.empty());

    // An extended key without a key code ends the call; nothing is stored.
    start();
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, T("xy") + Keys{KEYPAD5}), -1);
    EXPECT_STREQ(data, "abc");
    EXPECT_EQ(field(4), "xy  ");
}

TEST(Accept, HelpWindow) {
    start();
    char data[10] = "abc";
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, {F1}), KEYS_OUT);
    EXPECT_EQ(vcon::text(8, 36, 11), "HELP screen");
    EXPECT_EQ(vcon::text(9, 17, 48), " Move the cursor with the left and right cursor,");
    EXPECT_EQ(vcon::text(16, 26, 31), "<< Press ESC key to continue >>");
    EXPECT_EQ(vcon::attr(14, 17), 0x71);  // level 1 reverse

    start();
    std::vector<uint8_t> before(con_screen, con_screen + sizeof con_screen);
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, Keys{F1} + T("xy") + Keys{ESC, ENTER}), 0);
    EXPECT_STREQ(data, "abc ");
    EXPECT_EQ(W_NUM, 0);
    EXPECT_EQ(vcon::text(8, 1, 80), std::string(80, ' '));
    EXPECT_EQ(vcon::row(17), std::string(80, ' '));
    EXPECT_EQ(field(4), "abc ");
}

TEST(Accept, HelpWindowThatCannotOpen) {
    start();
    for (int i = 1; i <= 9; ++i) ASSERT_EQ(mk_wndw(1 + i, 1 + i, 5 + i, 20 + i, ""), i);
    set_crsr(1, 2);
    ERR_BEEP = 2;
    char data[10] = "abc";
    // Each of the two beeps takes the key typed ahead, as every beep does.
    EXPECT_EQ(edit(data, J_LEFT, 4, 0, {F1, 'x', 'y', ENTER}), 0);
    EXPECT_TRUE(beeped(264));
    EXPECT_TRUE(beeped(305));
    EXPECT_STREQ(data, "abc ");
}

TEST(Accept, FieldLongerThanItsWindowRow) {
    start();
    set_crsr(3, 75);  // 6 cells left on the row
    char data[20] = "";
    EXPECT_EQ(edit(data, J_LEFT, 10, 0, T("abcdefg")), KEYS_OUT);
    EXPECT_EQ(vcon::text(4, 75, 6), "abcdef");
    EXPECT_EQ(vcon::text(5, 75, 4), "g   ");
    EXPECT_EQ(vcon::attr(5, 79), 0x02);  // nothing past the field
    int r, c;
    vcon::cursor(&r, &c);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(c, 75);

    start();
    set_crsr(3, 75);
    EXPECT_EQ(edit(data, J_LEFT, 10, 0, T("abcdefghij")), 0);
    EXPECT_STREQ(data, "abcdefghij");
    EXPECT_EQ(vcon::text(5, 75, 4), "ghij");
    EXPECT_EQ(vcon::attr(5, 78), DONE_ATTR);
}

TEST(Accept, TrackedCursor) {
    start();
    A_TRACK = 3;
    char data[10] = "abcdef";
    EXPECT_EQ(edit(data, J_LEFT, 6, 0, {}), KEYS_OUT);
    EXPECT_EQ(cursor_col(), 3);
    start();
    A_TRACK = 3;
    EXPECT_EQ(edit(data, J_LEFT, 6, 0, T("xyz") + Keys{LEFT, ENTER}), 0);
    EXPECT_EQ(A_TRACK, 2);
    start();
    A_TRACK = 9;  // outside the field: the usual start
    EXPECT_EQ(edit(data, J_LEFT, 6, 0, {}), KEYS_OUT);
    EXPECT_EQ(cursor_col(), 0);
}

TEST(Accept, NumberEntryFromTheRight) {
    start();
    char data[20] = "";
    EXPECT_EQ(edit(data, J_SIGNED, 7, 2, {}), KEYS_OUT);
    EXPECT_EQ(field(11), "       0.00");
    EXPECT_EQ(cursor_col(), 10);
    start();
    EXPECT_EQ(edit(data, J_SIGNED, 7, 2, T("12")), KEYS_OUT);
    EXPECT_EQ(field(11), "         12");
    EXPECT_EQ(cursor_col(), 10);
    start();
    EXPECT_EQ(edit(data, J_SIGNED, 7, 2, T("1234.5")), KEYS_OUT);
    EXPECT_EQ(field(11), "     1234.5");
    start();
    EXPECT_EQ(edit(data, J_SIGNED, 7, 2, T("1234.5") + Keys{ENTER}), 0);
    EXPECT_STREQ(data, "    1234.50");
    EXPECT_EQ(field(11), "    1234.50");

    // J_COMMAS shows separators and stores the J_SIGNED form.
    start();
    char five[20] = "";
    EXPECT_EQ(edit(five, J_COMMAS, 7, 2, T("1234.5") + Keys{ENTER}), 0);
    EXPECT_STREQ(five, "    1234.50");
    EXPECT_EQ(field(13), "    1,234.50 ");
    EXPECT_TRUE(field_attr(13, DONE_ATTR));
    start();
    EXPECT_EQ(edit(five, J_COMMAS, 7, 2, {}), KEYS_OUT);
    EXPECT_EQ(field(13), "    1,234.50 ");
}

TEST(Accept, NumberKeySequences) {
    struct Case {
        const char* name;
        int just, len, dec;
        Keys keys;
        int rc;
        const char* stored;
    } cases[] = {
        {"minus", J_SIGNED, 7, 2, T("-12") + Keys{ENTER}, 0, "     -12.00"},
        {"whole number fills", J_WHOLE, 3, 0, T("123"), 0, "123"},
        {"whole number", J_WHOLE, 5, 0, T("42") + Keys{ENTER}, 0, "   42"},
        {"overwrite goes left", J_SIGNED, 7, 2, Keys{INS} + T("12") + Keys{ENTER}, 0, "      21.00"},
        {"del shifts from the left", J_WHOLE, 5, 0, T("123") + Keys{LEFT, DEL, ENTER}, 0, "   13"},
        {"backspace", J_WHOLE, 5, 0, T("123") + Keys{LEFT, BS, ENTER}, 0, "   23"},
        {"F2 back to the entry value", J_SIGNED, 3, 2, T("9") + Keys{F2, ENTER}, 0, "   1.50"},
        {"separators typed", J_COMMAS, 7, 0, T("1,234") + Keys{ENTER}, 0, "    1234"},
        {"down first keeps the value", J_SIGNED, 3, 2, {DOWN}, 1, "   1.50"},
        {"left first, then a digit edits", J_SIGNED, 3, 2, Keys{LEFT} + T("7") + Keys{ENTER}, 0, "   1.57"},
    };
    for (const Case& c : cases) {
        start();
        char data[40] = "1.5";
        EXPECT_EQ(edit(data, c.just, c.len, c.dec, c.keys), c.rc) << c.name;
        EXPECT_STREQ(data, c.stored) << c.name;
    }
}

TEST(Accept, NumberRefusals) {
    struct Case {
        int just;
        Keys keys;
        const char* text;
        int number;
    } cases[] = {
        {J_WHOLE, T("1a"), " Digits 0 through 9 only", 301},
        {J_SIGNED, T("1x"), " Numeric characters only", 302},
        {J_SIGNED, T("1") + Keys{ALT_F1}, "Graphic char entry not allowed", 307},
    };
    for (const Case& c : cases) {
        start();
        char data[20] = "";
        EXPECT_EQ(edit(data, c.just, 5, 0, c.keys), KEYS_OUT) << c.number;
        EXPECT_TRUE(shows_error(c.text, c.number));
        int w = fld_len(c.just, 5, 0);
        EXPECT_EQ(field(w), std::string(w - 1, ' ') + "1") << c.number;
        EXPECT_STREQ(data, "");
    }
}

TEST(Accept, NumberTooBigKeepsTheUserInTheField) {
    start();
    char data[20] = "7";
    // Four digits fill the 4-wide field but are too many for 3.
    EXPECT_EQ(edit(data, J_SIGNED, 3, 0, T("1234")), KEYS_OUT);
    EXPECT_TRUE(shows_error(" The number is too big", 341));
    EXPECT_EQ(field(4), "1234");
    start();
    EXPECT_EQ(edit(data, J_SIGNED, 3, 0, T("1234") + Keys{ENTER}), KEYS_OUT);
    EXPECT_TRUE(shows_error(" The number is too big", 341));
    start();
    EXPECT_EQ(edit(data, J_SIGNED, 3, 0, T("1234") + Keys{ENTER, CENTER}), 1);
    EXPECT_STREQ(data, "7");
    EXPECT_EQ(field(4), "   7");
}

TEST(Accept, DateEntry) {
    start();
    DateRec d{-80, 0, 0};
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, T("1")), KEYS_OUT);
    EXPECT_EQ(field(8), "10/00/00");
    EXPECT_EQ(cursor_col(), 1);

    start();
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, T("123195")), 0);
    EXPECT_EQ(field(8), "12/31/95");
    EXPECT_EQ(INCHAR, K_ENTER);
    EXPECT_EQ(d.year, 15);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);

    start();
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, {}), KEYS_OUT);
    EXPECT_EQ(field(8), "12/31/95");
    EXPECT_EQ(cursor_col(), 0);

    // Cursor moves step over the separators.
    start();
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, T("01") + Keys{LEFT} + T("2") + Keys{DEL} + T("15") + Keys{BS} + T("596")), 0);
    EXPECT_EQ(field(8), " 2/15/96");
    EXPECT_EQ(d.year, 16);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 15);

    start();
    EXPECT_EQ(
        edit(&d, J_DATE, 0, 0, T("1") + Keys{TAB} + T("9") + Keys{STAB} + T("1") + Keys{STAB} + T("1") + Keys{ENTER}),
        0);
    EXPECT_EQ(field(8), "10/10/90");
    EXPECT_EQ(d.year, 10);
    EXPECT_EQ(d.month, 10);
    EXPECT_EQ(d.day, 10);
}

TEST(Accept, InvalidDate) {
    start();
    DateRec d{15, 12, 31};
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, T("023095")), KEYS_OUT);
    EXPECT_TRUE(shows_error(" Invalid date", 340));
    EXPECT_EQ(cursor_col(), 7);
    EXPECT_EQ(d.month, 12);
    start();
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, T("1x")), KEYS_OUT);
    EXPECT_TRUE(shows_error(" Digits 0 thru 9 only", 303));
    EXPECT_EQ(field(8), "10/00/00");
    // The empty date is valid and stays empty.
    start();
    EXPECT_EQ(edit(&d, J_DATE, 0, 0, Keys{CBS, ENTER}), 0);
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(field(8), " 0/00/00");
}

TEST(Accept, CodeEightRefusesTyping) {
    start();
    char data[20] = "12";
    EXPECT_EQ(edit(data, J_DIGITS, 4, 0, T("5")), KEYS_OUT);
    EXPECT_TRUE(shows_error("Invalid Justify code", 304));
    std::string msg = vcon::text(25, 1, 39);
    EXPECT_NE(msg.find(" Value of Justify code is"), std::string::npos);
    EXPECT_NE(msg.find("#    8"), std::string::npos);
    start();
    EXPECT_EQ(edit(data, J_DIGITS, 4, 0, {ENTER}), 0);
    EXPECT_STREQ(data, "  12");
}

TEST(Accept, ParameterErrors) {
    struct Case {
        bool null_data;
        int just, len, dec;
    } cases[] = {
        {false, J_LEFT, 0, 0}, {false, J_LEFT, -1, 0},  {true, J_LEFT, 5, 0},
        {false, J_LEFT, 0, 3}, {false, J_SIGNED, 0, 0}, {false, J_WHOLE, 0, 2},
    };
    for (const Case& c : cases) {
        char data[20] = "abc";
        auto call = [&] { return accept(c.null_data ? nullptr : data, c.just, reverse, c.len, c.dec); };
        // It waits for a key with the error on the screen ...
        start();
        EXPECT_EQ(vcon::run([&] { call(); }), CON_EXIT_EOF);
        EXPECT_TRUE(shows_error(" Parameter error on accept", 300)) << c.just << " " << c.len;
        // ... takes one, and fails.
        start();
        queue(T("xy"));
        int rc = 0;
        EXPECT_EQ(vcon::run([&] { rc = call(); }), -1);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(vcon::state().keys.size(), 1u);
        EXPECT_STREQ(data, "abc");
    }
}

TEST(Accept, UnsupportedJustifyEndsTheProgram) {
    start();
    char data[20] = "abc";
    EXPECT_EQ(edit(data, J_LAST + 1, 5, 0, {ENTER}), 1200);
    start();
    EXPECT_EQ(edit(data, -3, 5, 0, {ENTER}), 1200);
}

TEST(Accept, WideFieldsStayInTheirBuffers) {
    start();
    char data[300];
    std::memset(data, 'Z', sizeof data);
    data[299] = 0;
    EXPECT_EQ(edit(data, J_LEFT, 1000, 0, {ENTER}), 0);
    EXPECT_EQ(std::strlen(data), 254u);
    start();
    char num[60] = "123";
    std::memset(num + 4, 'Z', sizeof num - 5);
    num[59] = 0;
    EXPECT_EQ(edit(num, J_SIGNED, 100, 30, {ENTER}), 0);
    EXPECT_EQ(std::strlen(num), 34u);
    EXPECT_EQ(num[35], 'Z');
}
