// Code page 437: the glyph each byte of the cell model shows, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalen {

// The glyph shown for a cell byte. NUL shows as a blank.
char32_t cp437_glyph(uint8_t byte);
// The byte whose glyph is cp, or -1 when code page 437 has none. Plain ASCII
// maps to itself.
int cp437_from_unicode(char32_t cp);
// The glyphs of the bytes as UTF-8 text, one character per byte.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace korvalen
