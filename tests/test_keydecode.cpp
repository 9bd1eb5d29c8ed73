#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"

namespace {

// An extended key: 0 then the scan code.
std::string X(int scan) { return std::string{'\0', (char)scan}; }
std::string B(int byte) { return std::string(1, (char)byte); }

std::string show(const std::string& s) {
    std::string r;
    for (unsigned char c : s) r += std::to_string(c) + " ";
    return r;
}

// Feeds everything, lets the escape delay pass, returns what came out.
std::string decode(KeyDecoder& d, const std::string& in) {
    d.feed(in.data(), in.size());
    d.expire();
    return d.take();
}

struct Case {
    const char* what;
    std::string in;
    std::string out;
};

void run_table(KeyDecoder& d, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(show(decode(d, c.in)), show(c.out)) << c.what;
        // The same bytes arriving one at a time decode the same way.
        for (char b : c.in) d.feed((uint8_t)b);
        d.expire();
        EXPECT_EQ(show(d.take()), show(c.out)) << c.what << " (byte by byte)";
    }
}

}  // namespace

TEST(KeyDecode, XtermSequences) {
    KeyDecoder d;
    run_table(d, {
                     {"Up", "\x1b[A", X(SC_UP)},
                     {"Down", "\x1b[B", X(SC_DOWN)},
                     {"Right", "\x1b[C", X(SC_RIGHT)},
                     {"Left", "\x1b[D", X(SC_LEFT)},
                     {"Home", "\x1b[H", X(SC_HOME)},
                     {"End", "\x1b[F", X(SC_END)},
                     {"Up, cursor-key mode", "\x1bOA", X(SC_UP)},
                     {"Home, cursor-key mode", "\x1bOH", X(SC_HOME)},
                     {"End, cursor-key mode", "\x1bOF", X(SC_END)},
                     {"Ins", "\x1b[2~", X(SC_INS)},
                     {"Del", "\x1b[3~", X(SC_DEL)},
                     {"PgUp", "\x1b[5~", X(SC_PGUP)},
                     {"PgDn", "\x1b[6~", X(SC_PGDN)},
                     {"F1", "\x1bOP", X(SC_F1)},
                     {"F2", "\x1bOQ", X(SC_F2)},
                     {"F3", "\x1bOR", X(SC_F3)},
                     {"F4", "\x1bOS", X(SC_F4)},
                     {"F5", "\x1b[15~", X(SC_F5)},
                     {"F6", "\x1b[17~", X(SC_F6)},
                     {"F7", "\x1b[18~", X(SC_F7)},
                     {"F8", "\x1b[19~", X(SC_F8)},
                     {"F9", "\x1b[20~", X(SC_F9)},
                     {"F10", "\x1b[21~", X(SC_F10)},
                     {"F11", "\x1b[23~", X(SC_F11)},
                     {"F12", "\x1b[24~", X(SC_F12)},
                     {"Shift-F1", "\x1b[1;2P", X(SC_SHIFT_F1)},
                     {"Shift-F5", "\x1b[15;2~", X(SC_SHIFT_F1 + 4)},
                     {"Shift-F10", "\x1b[21;2~", X(SC_SHIFT_F10)},
                     {"Ctrl-F1", "\x1b[1;5P", X(SC_CTRL_F1)},
                     {"Ctrl-F4", "\x1b[1;5S", X(SC_CTRL_F1 + 3)},
                     {"Ctrl-F10", "\x1b[21;5~", X(SC_CTRL_F10)},
                     {"Alt-F1", "\x1b[1;3P", X(SC_ALT_F1)},
                     {"Alt-F10", "\x1b[21;3~", X(SC_ALT_F10)},
                     {"Old xterm Shift-F1", "\x1bO2P", X(SC_SHIFT_F1)},
                     {"Ctrl-Left", "\x1b[1;5D", X(SC_CTRL_LEFT)},
                     {"Ctrl-Right", "\x1b[1;5C", X(SC_CTRL_RIGHT)},
                     {"Ctrl-End", "\x1b[1;5F", X(SC_CTRL_END)},
                     {"Ctrl-PgDn", "\x1b[6;5~", X(SC_CTRL_PGDN)},
                     {"Ctrl-Home", "\x1b[1;5H", X(SC_CTRL_HOME)},
                     {"Ctrl-PgUp", "\x1b[5;5~", X(SC_CTRL_PGUP)},
                     {"Shift-Up is Up", "\x1b[1;2A", X(SC_UP)},
                     {"Shift-Tab", "\x1b[Z", X(SC_SHIFT_TAB)},
                     {"keypad Enter", "\x1bOM", B(K_ENTER)},
                     {"keypad 7, application mode", "\x1bOw", "7"},
                     {"keypad minus, application mode", "\x1bOm", "-"},
                     {"Ctrl-Enter, modifyOtherKeys", "\x1b[27;5;13~", B(K_CENTER)},
                     {"Ctrl-Enter, CSI u", "\x1b[13;5u", B(K_CENTER)},
                     {"Ctrl-Enter, CSI u with event", "\x1b[13;5:1u", B(K_CENTER)},
                     // keys without a PC code are dropped whole
                     {"Ctrl-Up", "\x1b[1;5A", ""},
                     {"Alt-Left", "\x1b[1;3D", ""},
                     {"Ctrl-Shift-F1", "\x1b[1;6P", ""},
                     {"Shift-F11", "\x1b[23;2~", ""},
                     {"keypad 5", "\x1b[E", ""},
                     {"bracketed paste start", "\x1b[200~", ""},
                     {"focus in", "\x1b[I", ""},
                 });
}

TEST(KeyDecode, TmuxAndScreenSequences) {
    KeyDecoder d;
    run_table(d, {
                     {"Home", "\x1b[1~", X(SC_HOME)},
                     {"End", "\x1b[4~", X(SC_END)},
                     {"Up", "\x1bOA", X(SC_UP)},
                     {"F1", "\x1bOP", X(SC_F1)},
                     {"F5", "\x1b[15~", X(SC_F5)},
                     {"Shift-F2", "\x1b[1;2Q", X(SC_SHIFT_F1 + 1)},
                     {"Ctrl-Right", "\x1b[1;5C", X(SC_CTRL_RIGHT)},
                     {"Ctrl-Home", "\x1b[1;5H", X(SC_CTRL_HOME)},
                     {"BTab", "\x1b[Z", X(SC_SHIFT_TAB)},
                     {"BSpace", "\x7f", B(K_BS)},
                     {"C-j", "\n", B(K_CENTER)},
                     {"Enter", "\r", B(K_ENTER)},
                     {"M-x", "\x1bx", X(SC_ALT_X)},
                 });
}

TEST(KeyDecode, LinuxConsoleSequences) {
    KeyDecoder d;
    // The console's terminfo names its shifted keys F13 and up this way.
    d.add_key("\x1b[25~", SC_SHIFT_F1);
    run_table(d, {
                     {"F1", "\x1b[[A", X(SC_F1)},
                     {"F2", "\x1b[[B", X(SC_F2)},
                     {"F5", "\x1b[[E", X(SC_F5)},
                     {"F6", "\x1b[17~", X(SC_F6)},
                     {"F10", "\x1b[21~", X(SC_F10)},
                     {"Home", "\x1b[1~", X(SC_HOME)},
                     {"End", "\x1b[4~", X(SC_END)},
                     {"Ins", "\x1b[2~", X(SC_INS)},
                     {"Del", "\x1b[3~", X(SC_DEL)},
                     {"Up", "\x1b[A", X(SC_UP)},
                     {"terminfo kf13", "\x1b[25~", X(SC_SHIFT_F1)},
                     {"keypad 5", "\x1b[G", ""},
                     {"unknown [ key", "\x1b[[Z", ""},
                 });
}

TEST(KeyDecode, RxvtSequences) {
    KeyDecoder d;
    d.add_key("\x1b[23$", SC_SHIFT_F10);  // a terminfo entry ending in an intermediate byte
    run_table(d, {
                     {"Home", "\x1b[7~", X(SC_HOME)},
                     {"End", "\x1b[8~", X(SC_END)},
                     {"F1", "\x1b[11~", X(SC_F1)},
                     {"F4", "\x1b[14~", X(SC_F4)},
                     {"Ctrl-F1", "\x1b[11^", X(SC_CTRL_F1)},
                     {"Shift-F2", "\x1b[12$", X(SC_SHIFT_F1 + 1)},
                     {"Ctrl-Home", "\x1b[7^", X(SC_CTRL_HOME)},
                     {"Ctrl-PgUp", "\x1b[5^", X(SC_CTRL_PGUP)},
                     {"Ctrl-Left", "\x1bOd", X(SC_CTRL_LEFT)},
                     {"Ctrl-Right", "\x1bOc", X(SC_CTRL_RIGHT)},
                     {"Shift-Up", "\x1b[a", X(SC_UP)},
                     {"terminfo key", "\x1b[23$", X(SC_SHIFT_F10)},
                 });
}

TEST(KeyDecode, SingleBytesAndAltKeys) {
    KeyDecoder d;
    std::string all_printable;
    for (int c = 32; c < 127; ++c) all_printable += (char)c;
    run_table(d, {
                     {"printable ASCII", all_printable, all_printable},
                     {"Enter", "\r", B(K_ENTER)},
                     {"Ctrl-J", "\n", B(K_CENTER)},
                     {"Tab", "\t", B(K_TAB)},
                     {"Ctrl-C, Ctrl-S, Ctrl-Z", "\x03\x13\x1a", "\x03\x13\x1a"},
                     {"Backspace (kbs ^?)", "\x7f", B(K_BS)},
                     {"Ctrl-Backspace (^H here)", "\x08", B(K_RUBOUT)},
                     {"Ctrl-Space", B(0), X(SC_CTRL_SPACE)},
                     {"Ctrl-Space twice", B(0) + B(0), X(SC_CTRL_SPACE) + X(SC_CTRL_SPACE)},
                     {"lone Esc", "\x1b", B(K_ESC)},
                     {"Esc Esc", "\x1b\x1b", B(K_ESC) + B(K_ESC)},
                     {"Alt-q", "\x1bq", X(SC_ALT_Q)},
                     {"Alt-p", "\x1bp", X(SC_ALT_P)},
                     {"Alt-a",
                      "\x1b"
                      "a",
                      X(SC_ALT_A)},
                     {"Alt-l", "\x1bl", X(SC_ALT_L)},
                     {"Alt-z", "\x1bz", X(SC_ALT_Z)},
                     {"Alt-m", "\x1bm", X(SC_ALT_M)},
                     {"Alt-X upper case", "\x1bX", X(SC_ALT_X)},
                     {"Alt-1",
                      "\x1b"
                      "1",
                      X(SC_ALT_1)},
                     {"Alt-9",
                      "\x1b"
                      "9",
                      X(SC_ALT_1 + 8)},
                     {"Alt-0",
                      "\x1b"
                      "0",
                      X(SC_ALT_0)},
                     {"Alt-minus", "\x1b-", X(SC_ALT_MINUS)},
                     {"Alt-equals", "\x1b=", X(SC_ALT_EQUALS)},
                     {"Alt-O after the delay", "\x1bO", X(SC_ALT_O)},
                     {"Esc [ after the delay", "\x1b[", B(K_ESC) + "["},
                     {"Esc then Enter", "\x1b\r", B(K_ESC) + B(K_ENTER)},
                     {"Esc then comma", "\x1b,", B(K_ESC) + ","},
                     {"Esc then Ctrl-Space", "\x1b" + B(0), B(K_ESC) + X(SC_CTRL_SPACE)},
                 });
    // Every one of the 26 letters gives its own scan code.
    std::string seen;
    for (char c = 'a'; c <= 'z'; ++c) seen += decode(d, std::string("\x1b") + c);
    for (size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_EQ(seen[i], 0);
        EXPECT_EQ(seen.find(seen[i + 1], i + 2), std::string::npos) << "scan repeated: " << show(seen);
    }
}

TEST(KeyDecode, BackspaceFollowsTerminfo) {
    KeyDecoder d;
    d.set_backspace(8);
    EXPECT_EQ(show(decode(d, "\x08")), show(B(K_BS)));
    EXPECT_EQ(show(decode(d, "\x7f")), show(B(K_RUBOUT)));
}

TEST(KeyDecode, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    d.feed(0x1b);
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(d.empty());
    d.expire();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(show(d.take()), show(B(K_ESC)));
    // A sequence that completes needs no delay.
    d.feed("\x1b[A", 3);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(show(d.take()), show(X(SC_UP)));
    // The delay passing in the middle of a sequence drops what came so far.
    d.feed("\x1b[1;", 4);
    d.expire();
    d.feed("5D", 2);
    EXPECT_EQ(show(d.take()), "53 68 ");
}

TEST(KeyDecode, BrokenAndUnknownSequencesAreSwallowedWhole) {
    KeyDecoder d;
    std::string longseq = "\x1b[" + std::string(200, '1') + "~";
    run_table(d, {
                     {"unknown final",
                      "\x1b[99~"
                      "a",
                      "a"},
                     {"private parameters",
                      "\x1b[?1;2c"
                      "b",
                      "b"},
                     {"unknown SS3",
                      "\x1bO~"
                      "c",
                      "c"},
                     {"far too long", longseq + "d", "d"},
                     {"broken by Esc, then a key", "\x1b[1;5\x1b[B", X(SC_DOWN)},
                     {"broken by a control byte", "\x1b[12\r", B(K_ENTER)},
                     {"incomplete at the delay", "\x1b[15", ""},
                     {"Linux form broken", "\x1b[[\r", B(K_ENTER)},
                 });
}

// What terminals send besides keys, when an earlier program left a report
// mode on: each is read whole, dropped and counted (the caller warbles),
// and the key after it is intact.
TEST(KeyDecode, ReportsAndStringsAreDroppedWholeAndCounted) {
    struct Drop {
        const char* what;
        std::string in;
        std::string out;
        int dropped;
    };
    const std::vector<Drop> cases = {
        {"X10 mouse press",
         "\x1b[M !!"
         "a",
         "a", 1},
        {"X10 mouse release far right",
         "\x1b[M#\xff\xfe"
         "a",
         "a", 1},
        {"X10 mouse, UTF-8 positions",
         "\x1b[M "
         "\xc3\xa8"
         "\xc4\x80"
         "a",
         "a", 1},
        {"X10 mouse, UTF-8 position last",
         "\x1b[M !"
         "\xc3\xa8"
         "a",
         "a", 1},
        {"SGR mouse press",
         "\x1b[<0;10;5M"
         "a",
         "a", 1},
        {"SGR mouse release",
         "\x1b[<0;10;5m"
         "a",
         "a", 1},
        {"SGR mouse wheel",
         "\x1b[<65;200;100M"
         "a",
         "a", 1},
        {"urxvt mouse",
         "\x1b[32;10;5M"
         "a",
         "a", 1},
        {"bracketed paste",
         "\x1b[200~"
         "pasted"
         "\x1b[201~",
         "pasted", 2},
        {"focus in and out",
         "\x1b[I"
         "\x1b[O"
         "a",
         "a", 2},
        {"mode report",
         "\x1b[?1036;2$y"
         "a",
         "a", 1},
        {"device attributes",
         "\x1b[?64;1;2c"
         "a",
         "a", 1},
        {"window size report",
         "\x1b[8;25;80t"
         "a",
         "a", 1},
        {"OSC ended by BEL",
         "\x1b]11;rgb:0000/0000/0000\x07"
         "a",
         "a", 1},
        {"OSC ended by ST",
         "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"
         "a",
         "a", 1},
        {"OSC with a long text",
         "\x1b]52;c;" + std::string(5000, 'Q') +
             "\x07"
             "a",
         "a", 1},
        {"DCS status report",
         "\x1bP1$r0m\x1b\\"
         "a",
         "a", 1},
        {"DCS capability reply",
         "\x1bP1+r544e=787465726d\x1b\\"
         "a",
         "a", 1},
        {"APC",
         "\x1b_Gi=1;OK\x1b\\"
         "a",
         "a", 1},
        {"PM",
         "\x1b^note\x1b\\"
         "a",
         "a", 1},
        {"OSC cut off by a key", "\x1b]0;tit\x1b[A", X(SC_UP), 1},
        {"OSC cut off at the delay", "\x1b]0;tit", "", 1},
        {"mouse cut off at the delay", "\x1b[M !", "", 1},
        {"a key without a PC code",
         "\x1b[1;5A"
         "a",
         "a", 1},
        {"CSI broken off", "\x1b[12\r", B(K_ENTER), 1},
        {"Alt-P with Shift", "\x1bP", X(SC_ALT_P), 0},
        {"Alt-P with Shift, then Enter", "\x1bP\r", X(SC_ALT_P) + B(K_ENTER), 0},
        {"rxvt Shift-Ins still ends at $",
         "\x1b[2$"
         "a",
         X(SC_INS) + "a", 0},
        {"keys alone",
         "\x1b[A"
         "\x1bx"
         "a",
         X(SC_UP) + X(SC_ALT_X) + "a", 0},
    };
    KeyDecoder d;
    for (const Drop& c : cases) {
        EXPECT_EQ(show(decode(d, c.in)), show(c.out)) << c.what;
        EXPECT_EQ(d.take_dropped(), c.dropped) << c.what;
        for (char b : c.in) d.feed((uint8_t)b);
        d.expire();
        EXPECT_EQ(show(d.take()), show(c.out)) << c.what << " (byte by byte)";
        EXPECT_EQ(d.take_dropped(), c.dropped) << c.what << " (byte by byte)";
    }
}

TEST(KeyDecode, TerminfoKeysNeedAnEscapeSequence) {
    KeyDecoder d;
    d.add_key("a", SC_SHIFT_F1);
    d.add_key("\x1bx", SC_SHIFT_F1);    // too short: would shadow Alt-X
    d.add_key("\x1bxyz", SC_SHIFT_F1);  // not a CSI or SS3 sequence
    EXPECT_EQ(show(decode(d, "a")), show("a"));
    EXPECT_EQ(show(decode(d, "\x1bx")), show(X(SC_ALT_X)));
}

namespace {

std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

TEST(KeyDecode, TypedCharactersBeyondAscii) {
    KeyDecoder d;
    run_table(d, {
                     {"double corner", utf8(0x2554), B(201)},
                     {"single line", utf8(0x2500), B(196)},
                     {"light shade", utf8(0x2591), B(176)},
                     {"dark shade", utf8(0x2593), B(178)},
                     {"full block", utf8(0x2588), B(219)},
                     {"upper half block", utf8(0x2580), B(223)},
                     {"e acute", utf8(0xE9), B(130)},
                     {"e grave (138, the code of Alt-P, on the PC)", utf8(0xE8), B(138)},
                     {"black square", utf8(0x25A0), B(254)},
                     {"a rounded corner has no PC glyph", utf8(0x256D), B(NO_GLYPH)},
                     {"emoji", utf8(0x1F600), B(NO_GLYPH)},
                     {"CJK", utf8(0x4E2D), B(NO_GLYPH)},
                     {"euro sign", utf8(0x20AC), B(NO_GLYPH)},
                     {"minus sign", utf8(0x2212), "-"},
                     {"en dash", utf8(0x2013), "-"},
                     {"em dash", utf8(0x2014), "-"},
                     {"fullwidth hyphen-minus", utf8(0xFF0D), "-"},
                     {"a C1 control is no character", utf8(0x9B), ""},
                     {"stray continuation byte",
                      "\x80"
                      "a",
                      "a"},
                     {"truncated character",
                      "\xE2\x95"
                      "a",
                      "a"},
                     {"truncated at the delay", "\xE2\x95", ""},
                     {"invalid lead byte",
                      "\xFF"
                      "\xC0"
                      "a",
                      "a"},
                     {"Alt with a character", "\x1b" + utf8(0x2554), B(K_ESC) + B(201)},
                 });
    // Whatever is typed, one byte comes out, never a key pair or a control
    // byte: the code page's byte whose glyph it is, a minus for a dash, or
    // the square that stands for any other character; only a C1 control
    // gives nothing.
    for (char32_t cp = 0x80; cp < 0x30000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        std::string out = decode(d, utf8(cp));
        if (cp < 0xA0) {
            ASSERT_EQ(out, "") << std::hex << (unsigned)cp;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << std::hex << (unsigned)cp;
        unsigned char b = (unsigned char)out[0];
        ASSERT_TRUE((b >= 128 && (cp437_unicode[b] == cp || b == NO_GLYPH)) || b == '-')
            << std::hex << (unsigned)cp << " gave " << std::dec << (int)b;
    }
}

TEST(KeyDecode, WithoutUtf8HighBytesAreLatin1) {
    KeyDecoder d;
    d.set_utf8(false);
    // a C1 control byte has no character; x and p with the eighth bit set
    // are Alt keys (below)
    EXPECT_EQ(show(decode(d,
                          "\xA2\x95\xFF"
                          "a")),
              show(B(155) + B(152) + "a"));
}

// xterm's Meta without Esc first, where a byte above 127 is no UTF-8: the
// key with the eighth bit set is Alt-X or Alt-P. In UTF-8 the same letters
// are letters (Alt comes as Esc first there); every other such character is
// typed as itself either way.
TEST(KeyDecode, EighthBitAltKeys) {
    KeyDecoder u, b;
    b.set_utf8(false);
    const struct {
        const char* what;
        unsigned ch;
        std::string out;   // as a byte
        std::string utf8;  // in UTF-8
    } cases[] = {
        {"o slash", 0xF8, X(SC_ALT_X), B(NO_GLYPH)},
        {"eth", 0xF0, X(SC_ALT_P), B(NO_GLYPH)},
        {"O slash", 0xD8, X(SC_ALT_X), B(NO_GLYPH)},
        {"Eth", 0xD0, X(SC_ALT_P), B(NO_GLYPH)},
        {"a acute, not Alt-A", 0xE1, B(160), B(160)},
        {"e acute, not Alt-I", 0xE9, B(130), B(130)},
        {"n tilde, not Alt-Q", 0xF1, B(164), B(164)},
        {"degree sign, not Alt-0", 0xB0, B(248), B(248)},
        {"A tilde, a letter without a glyph", 0xC3, B(NO_GLYPH), B(NO_GLYPH)},
        {"multiplication sign, no glyph", 0xD7, B(NO_GLYPH), B(NO_GLYPH)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(show(decode(u, utf8(c.ch))), show(c.utf8)) << c.what << " in UTF-8";
        EXPECT_EQ(show(decode(b, B((int)c.ch))), show(c.out)) << c.what << " as a byte";
    }
    EXPECT_EQ(show(decode(u, "h" + utf8(0xF8) + "y")), show("h" + B(NO_GLYPH) + "y"));
    // In a stream, between other keys.
    EXPECT_EQ(show(decode(b,
                          "a\xF8"
                          "b\xF0"
                          "\x1b[A")),
              show("a" + X(SC_ALT_X) + "b" + X(SC_ALT_P) + X(SC_UP)));
}
