#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"

TEST(TerminalGlyphs, NoByteShowsAsAControlCharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        char32_t g = cp437_unicode[b];
        EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << b;
        if (b != 0 && b != 32) {
            EXPECT_TRUE(seen.insert(g).second) << "glyph repeated at " << b;
        }
        char a = cp437_ascii((uint8_t)b);
        EXPECT_TRUE(a >= 32 && a < 127) << b;
    }
}

TEST(TerminalGlyphs, KnownGlyphs) {
    struct {
        int byte;
        char32_t glyph;
        char acs;
    } const cases[] = {
        // clang-format off
        {0x00, U' ', 0},      {0x01, U'☺', 0},      {0x0D, U'♪', 0},
        {0x1B, U'←', ','},    {0x7F, U'⌂', 0},      {0x8A, U'è', 0},
        {0xB0, U'░', 'h'},    {0xB1, U'▒', 'a'},    {0xB3, U'│', 'x'},
        {0xBA, U'║', 'x'},    {0xBB, U'╗', 'k'},    {0xC4, U'─', 'q'},
        {0xC5, U'┼', 'n'},    {0xC9, U'╔', 'l'},    {0xCD, U'═', 'q'},
        {0xD9, U'┘', 'j'},    {0xDA, U'┌', 'l'},    {0xDB, U'█', '0'},
        {0xE3, U'π', '{'},    {0xF8, U'°', 'f'},    {0xFE, U'■', 0},
        {0xFF, U'\u00A0', 0},
        // clang-format on
    };
    for (auto c : cases) {
        EXPECT_EQ((uint32_t)cp437_unicode[c.byte], (uint32_t)c.glyph) << c.byte;
        EXPECT_EQ(cp437_acs((uint8_t)c.byte), c.acs) << c.byte;
    }
    EXPECT_EQ(cp437_ascii(0xC9), '+');
    EXPECT_EQ(cp437_ascii(0xCD), '=');
    EXPECT_EQ(cp437_ascii(0x82), 'e');
}

TEST(TerminalGlyphs, TypedGlyphsComeBackAsTheirBytes) {
    for (int b = 128; b <= 255; ++b) EXPECT_EQ(cp437_from_unicode(cp437_unicode[b]), b);
    EXPECT_EQ(cp437_from_unicode(U'è'), 138);
    EXPECT_EQ(cp437_from_unicode(U'A'), -1);
    EXPECT_EQ(cp437_from_unicode(U'\x7f'), -1);
    EXPECT_EQ(cp437_from_unicode(U'☺'), -1);  // the glyph of byte 1, a control byte
    EXPECT_EQ(cp437_from_unicode(U'€'), -1);
}
