// Code page 437 and Unicode: the door's texts are single bytes of code page 437.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// The glyph a PC shows for byte `b` (control bytes 1-31 and 127 show their symbols; 0 is a blank).
char32_t Cp437ToUnicode(uint8_t b);

// The byte for a Unicode character, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t c);

// UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t c);

// Translates CP437 bytes to UTF-8 glyphs (every byte shown as its glyph).
std::string Cp437ToUtf8(std::string_view bytes);

// Translates UTF-8 text to CP437; characters without a byte become '?'. Invalid UTF-8 bytes are
// taken as CP437 bytes themselves.
std::string Utf8ToCp437(std::string_view text);

}  // namespace quill
