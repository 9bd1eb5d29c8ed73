// The printable text of a field's or a path's bytes, apart from the rest
// of the reports so that import takes it alone.
#pragma once
#include <string>
#include <string_view>

// What the outputs show of a field's bytes: each byte as the screens show
// it (code page 437, a control byte as the PC's symbol), written as UTF-8.
// Every byte but NUL has a glyph of its own, so the bytes can be recovered.
std::string screentext(std::string_view bytes);
// The bytes that screentext shows as these characters; false when one is no
// glyph of the code page.
bool screenbytes(std::string_view text, std::string& bytes);
// A name from the system, such as a path: its printable UTF-8 characters
// kept, and every other byte (a control, a bidirectional control such as
// U+202E, an invalid sequence) shown as screentext shows it, so that no
// output carries a control character.
std::string systext(std::string_view bytes);
