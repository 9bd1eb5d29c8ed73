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
        {"Up", "\x1b[A", X(0x48)},       {"Down", "\x1b[B", X(0x50)},
        {"Right", "\x1b[C", X(0x4D)},    {"Left", "\x1b[D", X(0x4B)},
        {"Home", "\x1b[H", X(0x47)},     {"End", "\x1b[F", X(0x4F)},
        {"Up, cursor-key mode", "\x1bOA", X(0x48)},
        {"Home, cursor-key mode", "\x1bOH", X(0x47)},
        {"End, cursor-key mode", "\x1bOF", X(0x4F)},
        {"Ins", "\x1b[2~", X(0x52)},     {"Del", "\x1b[3~", X(0x53)},
        {"PgUp", "\x1b[5~", X(0x49)},    {"PgDn", "\x1b[6~", X(0x51)},
        {"F1", "\x1bOP", X(0x3B)},       {"F2", "\x1bOQ", X(0x3C)},
        {"F3", "\x1bOR", X(0x3D)},       {"F4", "\x1bOS", X(0x3E)},
        {"F5", "\x1b[15~", X(0x3F)},     {"F6", "\x1b[17~", X(0x40)},
        {"F7", "\x1b[18~", X(0x41)},     {"F8", "\x1b[19~", X(0x42)},
        {"F9", "\x1b[20~", X(0x43)},     {"F10", "\x1b[21~", X(0x44)},
        {"F11", "\x1b[23~", X(0x85)},    {"F12", "\x1b[24~", X(0x86)},
        {"Shift-F1", "\x1b[1;2P", X(0x54)},   {"Shift-F5", "\x1b[15;2~", X(0x58)},
        {"Shift-F10", "\x1b[21;2~", X(0x5D)}, {"Ctrl-F1", "\x1b[1;5P", X(0x5E)},
        {"Ctrl-F4", "\x1b[1;5S", X(0x61)},    {"Ctrl-F10", "\x1b[21;5~", X(0x67)},
        {"Alt-F1", "\x1b[1;3P", X(0x68)},     {"Alt-F10", "\x1b[21;3~", X(0x71)},
        {"Old xterm Shift-F1", "\x1bO2P", X(0x54)},
        {"Ctrl-Left", "\x1b[1;5D", X(0x73)},  {"Ctrl-Right", "\x1b[1;5C", X(0x74)},
        {"Ctrl-End", "\x1b[1;5F", X(0x75)},   {"Ctrl-PgDn", "\x1b[6;5~", X(0x76)},
        {"Ctrl-Home", "\x1b[1;5H", X(0x77)},  {"Ctrl-PgUp", "\x1b[5;5~", X(0x84)},
        {"Shift-Up is Up", "\x1b[1;2A", X(0x48)},
        {"Shift-Tab", "\x1b[Z", X(0x0F)},
        {"keypad Enter", "\x1bOM", B(13)},
        {"keypad 7, application mode", "\x1bOw", "7"},
        {"keypad minus, application mode", "\x1bOm", "-"},
        {"Ctrl-Enter, modifyOtherKeys", "\x1b[27;5;13~", B(10)},
        {"Ctrl-Enter, CSI u", "\x1b[13;5u", B(10)},
        {"Ctrl-Enter, CSI u with event", "\x1b[13;5:1u", B(10)},
        // keys without a PC code are dropped whole
        {"Ctrl-Up", "\x1b[1;5A", ""},       {"Alt-Left", "\x1b[1;3D", ""},
        {"Ctrl-Shift-F1", "\x1b[1;6P", ""}, {"Shift-F11", "\x1b[23;2~", ""},
        {"keypad 5", "\x1b[E", ""},
        {"bracketed paste start", "\x1b[200~", ""},
        {"focus in", "\x1b[I", ""},
    });
}

TEST(KeyDecode, TmuxAndScreenSequences) {
    KeyDecoder d;
    run_table(d, {
        {"Home", "\x1b[1~", X(0x47)},     {"End", "\x1b[4~", X(0x4F)},
        {"Up", "\x1bOA", X(0x48)},        {"F1", "\x1bOP", X(0x3B)},
        {"F5", "\x1b[15~", X(0x3F)},      {"Shift-F2", "\x1b[1;2Q", X(0x55)},
        {"Ctrl-Right", "\x1b[1;5C", X(0x74)},
        {"Ctrl-Home", "\x1b[1;5H", X(0x77)},
        {"BTab", "\x1b[Z", X(0x0F)},      {"BSpace", "\x7f", B(8)},
        {"C-j", "\n", B(10)},              {"Enter", "\r", B(13)},
        {"M-x", "\x1bx", X(0x2D)},
    });
}

TEST(KeyDecode, LinuxConsoleSequences) {
    KeyDecoder d;
    // The console's terminfo names its shifted keys F13 and up this way.
    d.add_key("\x1b[25~", 0x54);
    run_table(d, {
        {"F1", "\x1b[[A", X(0x3B)},  {"F2", "\x1b[[B", X(0x3C)},
        {"F5", "\x1b[[E", X(0x3F)},  {"F6", "\x1b[17~", X(0x40)},
        {"F10", "\x1b[21~", X(0x44)},
        {"Home", "\x1b[1~", X(0x47)}, {"End", "\x1b[4~", X(0x4F)},
        {"Ins", "\x1b[2~", X(0x52)},  {"Del", "\x1b[3~", X(0x53)},
        {"Up", "\x1b[A", X(0x48)},
        {"terminfo kf13", "\x1b[25~", X(0x54)},
        {"keypad 5", "\x1b[G", ""},
        {"unknown [ key", "\x1b[[Z", ""},
    });
}

TEST(KeyDecode, RxvtSequences) {
    KeyDecoder d;
    d.add_key("\x1b[23$", 0x5D);  // a terminfo entry ending in an intermediate byte
    run_table(d, {
        {"Home", "\x1b[7~", X(0x47)},       {"End", "\x1b[8~", X(0x4F)},
        {"F1", "\x1b[11~", X(0x3B)},        {"F4", "\x1b[14~", X(0x3E)},
        {"Ctrl-F1", "\x1b[11^", X(0x5E)},   {"Shift-F2", "\x1b[12$", X(0x55)},
        {"Ctrl-Home", "\x1b[7^", X(0x77)},  {"Ctrl-PgUp", "\x1b[5^", X(0x84)},
        {"Ctrl-Left", "\x1bOd", X(0x73)},   {"Ctrl-Right", "\x1bOc", X(0x74)},
        {"Shift-Up", "\x1b[a", X(0x48)},
        {"terminfo key", "\x1b[23$", X(0x5D)},
    });
}

TEST(KeyDecode, SingleBytesAndAltKeys) {
    KeyDecoder d;
    std::string all_printable;
    for (int c = 32; c < 127; ++c) all_printable += (char)c;
    run_table(d, {
        {"printable ASCII", all_printable, all_printable},
        {"Enter", "\r", B(13)},         {"Ctrl-J", "\n", B(10)},
        {"Tab", "\t", B(9)},
        {"Ctrl-C, Ctrl-S, Ctrl-Z", "\x03\x13\x1a", "\x03\x13\x1a"},
        {"Backspace (kbs ^?)", "\x7f", B(8)},
        {"Ctrl-Backspace (^H here)", "\x08", B(127)},
        {"Ctrl-Space", B(0), X(0x03)},
        {"Ctrl-Space twice", B(0) + B(0), X(0x03) + X(0x03)},
        {"lone Esc", "\x1b", B(27)},
        {"Esc Esc", "\x1b\x1b", B(27) + B(27)},
        {"Alt-q", "\x1bq", X(0x10)},    {"Alt-p", "\x1bp", X(0x19)},
        {"Alt-a", "\x1b" "a", X(0x1E)}, {"Alt-l", "\x1bl", X(0x26)},
        {"Alt-z", "\x1bz", X(0x2C)},    {"Alt-m", "\x1bm", X(0x32)},
        {"Alt-X upper case", "\x1bX", X(0x2D)},
        {"Alt-1", "\x1b" "1", X(0x78)}, {"Alt-9", "\x1b" "9", X(0x80)},
        {"Alt-0", "\x1b" "0", X(0x81)}, {"Alt-minus", "\x1b-", X(0x82)},
        {"Alt-equals", "\x1b=", X(0x83)},
        {"Alt-O after the delay", "\x1bO", X(0x18)},
        {"Esc [ after the delay", "\x1b[", B(27) + "["},
        {"Esc then Enter", "\x1b\r", B(27) + B(13)},
        {"Esc then comma", "\x1b,", B(27) + ","},
        {"Esc then Ctrl-Space", "\x1b" + B(0), B(27) + X(0x03)},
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
    EXPECT_EQ(show(decode(d, "\x08")), show(B(8)));
    EXPECT_EQ(show(decode(d, "\x7f")), show(B(127)));
}

TEST(KeyDecode, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    d.feed(0x1b);
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(d.empty());
    d.expire();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(show(d.take()), show(B(27)));
    // A sequence that completes needs no delay.
    d.feed("\x1b[A", 3);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(show(d.take()), show(X(0x48)));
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
        {"unknown final", "\x1b[99~" "a", "a"},
        {"private parameters", "\x1b[?1;2c" "b", "b"},
        {"unknown SS3", "\x1bO~" "c", "c"},
        {"far too long", longseq + "d", "d"},
        {"broken by Esc, then a key", "\x1b[1;5\x1b[B", X(0x50)},
        {"broken by a control byte", "\x1b[12\r", B(13)},
        {"incomplete at the delay", "\x1b[15", ""},
        {"Linux form broken", "\x1b[[\r", B(13)},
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
        {"X10 mouse press", "\x1b[M !!" "a", "a", 1},
        {"X10 mouse release far right", "\x1b[M#\xff\xfe" "a", "a", 1},
        {"X10 mouse, UTF-8 positions", "\x1b[M " "\xc3\xa8" "\xc4\x80" "a", "a", 1},
        {"X10 mouse, UTF-8 position last", "\x1b[M !" "\xc3\xa8" "a", "a", 1},
        {"SGR mouse press", "\x1b[<0;10;5M" "a", "a", 1},
        {"SGR mouse release", "\x1b[<0;10;5m" "a", "a", 1},
        {"SGR mouse wheel", "\x1b[<65;200;100M" "a", "a", 1},
        {"urxvt mouse", "\x1b[32;10;5M" "a", "a", 1},
        {"bracketed paste", "\x1b[200~" "pasted" "\x1b[201~", "pasted", 2},
        {"focus in and out", "\x1b[I" "\x1b[O" "a", "a", 2},
        {"mode report", "\x1b[?1036;2$y" "a", "a", 1},
        {"device attributes", "\x1b[?64;1;2c" "a", "a", 1},
        {"window size report", "\x1b[8;25;80t" "a", "a", 1},
        {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07" "a", "a", 1},
        {"OSC ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\" "a", "a", 1},
        {"OSC with a long text", "\x1b]52;c;" + std::string(5000, 'Q') + "\x07" "a", "a", 1},
        {"DCS status report", "\x1bP1$r0m\x1b\\" "a", "a", 1},
        {"DCS capability reply", "\x1bP1+r544e=787465726d\x1b\\" "a", "a", 1},
        {"APC", "\x1b_Gi=1;OK\x1b\\" "a", "a", 1},
        {"PM", "\x1b^note\x1b\\" "a", "a", 1},
        {"OSC cut off by a key", "\x1b]0;tit\x1b[A", X(0x48), 1},
        {"OSC cut off at the delay", "\x1b]0;tit", "", 1},
        {"mouse cut off at the delay", "\x1b[M !", "", 1},
        {"a key without a PC code", "\x1b[1;5A" "a", "a", 1},
        {"CSI broken off", "\x1b[12\r", B(13), 1},
        {"Alt-P with Shift", "\x1bP", X(0x19), 0},
        {"Alt-P with Shift, then Enter", "\x1bP\r", X(0x19) + B(13), 0},
        {"rxvt Shift-Ins still ends at $", "\x1b[2$" "a", X(0x52) + "a", 0},
        {"keys alone", "\x1b[A" "\x1bx" "a", X(0x48) + X(0x2D) + "a", 0},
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
    d.add_key("a", 0x54);
    d.add_key("\x1bx", 0x54);        // too short: would shadow Alt-X
    d.add_key("\x1bxyz", 0x54);      // not a CSI or SS3 sequence
    EXPECT_EQ(show(decode(d, "a")), show("a"));
    EXPECT_EQ(show(decode(d, "\x1bx")), show(X(0x2D)));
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
        {"a rounded corner has no PC glyph", utf8(0x256D), ""},
        {"emoji", utf8(0x1F600), ""},
        {"stray continuation byte", "\x80" "a", "a"},
        {"truncated character", "\xE2\x95" "a", "a"},
        {"truncated at the delay", "\xE2\x95", ""},
        {"invalid lead byte", "\xFF" "\xC0" "a", "a"},
        {"Alt with a character", "\x1b" + utf8(0x2554), B(27) + B(201)},
    });
    // Whatever is typed, at most one byte comes out: the code page's byte
    // whose glyph it is, never a control byte; a key pair only for the
    // eighth-bit forms of Alt-X and Alt-P.
    for (char32_t cp = 0x80; cp < 0x30000; ++cp) {
        if (cp == 0xF8 || cp == 0xD8 || cp == 0xF0 || cp == 0xD0) continue;
        if (cp >= 0xD800 && cp < 0xE000) continue;
        std::string out = decode(d, utf8(cp));
        ASSERT_LE(out.size(), 1u) << std::hex << (unsigned)cp;
        if (!out.empty()) {
            unsigned char b = (unsigned char)out[0];
            ASSERT_TRUE(b >= 128 && cp437_unicode[b] == cp) << std::hex << (unsigned)cp << " gave " << std::dec << (int)b;
        }
    }
}

TEST(KeyDecode, WithoutUtf8HighBytesAreLatin1) {
    KeyDecoder d;
    d.set_utf8(false);
    // a C1 control byte has no character; x and p with the eighth bit set
    // are Alt keys (below)
    EXPECT_EQ(show(decode(d, "\xA2\x95\xFF" "a")), show(B(155) + B(152) + "a"));
}

// xterm's Meta without Esc first: the key with the eighth bit set, as a
// Latin-1 character in UTF-8 or as a single byte. Only Alt-X and Alt-P are
// read so; every other such character is typed as itself.
TEST(KeyDecode, EighthBitAltKeys) {
    KeyDecoder u, b;
    b.set_utf8(false);
    const struct {
        const char* what;
        unsigned ch;
        std::string out;
    } cases[] = {
        {"Alt-X", 0xF8, X(0x2D)},
        {"Alt-P", 0xF0, X(0x19)},
        {"Alt-X with Shift", 0xD8, X(0x2D)},
        {"Alt-P with Shift", 0xD0, X(0x19)},
        {"a acute, not Alt-A", 0xE1, B(160)},
        {"e acute, not Alt-I", 0xE9, B(130)},
        {"n tilde, not Alt-Q", 0xF1, B(164)},
        {"degree sign, not Alt-0", 0xB0, B(248)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(show(decode(u, utf8(c.ch))), show(c.out)) << c.what << " in UTF-8";
        EXPECT_EQ(show(decode(b, B((int)c.ch))), show(c.out)) << c.what << " as a byte";
    }
    // In a stream, between other keys.
    EXPECT_EQ(show(decode(u, "a" + utf8(0xF8) + "b" + utf8(0xF0) + "\x1b[A")),
              show("a" + X(0x2D) + "b" + X(0x19) + X(0x48)));
}
