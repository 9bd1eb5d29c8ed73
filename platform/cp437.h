// Code page 437: the screen's character set, as Unicode glyphs for a UTF-8
// terminal and as line-drawing set letters or ASCII stand-ins for others.
#pragma once
#include <cstdint>

// The glyph of every byte; 0 shows as a blank, 1 to 31 and 127 as the PC's
// symbols, so no entry is a control character.
extern const char32_t cp437_unicode[256];

// The VT100 line-drawing letter (as in terminfo's acsc: 'q' horizontal line,
// 'l' upper-left corner, 'a' checker board, '0' block ...) that stands for a
// byte on a terminal without Unicode, or 0 where there is none.
char cp437_acs(uint8_t ch);

// A printable ASCII stand-in for every byte.
char cp437_ascii(uint8_t ch);

// The byte (128 to 255) of a typed character of the code page's upper half,
// a national letter or a line-drawing glyph, or -1 for any other character.
int cp437_from_unicode(char32_t cp);
