#pragma once

#include <cstdint>
#include <string_view>

namespace glem2 {

// How a cell's code reaches a terminal: its code page 437 glyph in UTF-8, or
// a plain ASCII stand-in where the terminal's character set is not UTF-8.
enum class GlyphSet { kUtf8, kAscii };

// The bytes that draw one cell; codes 0 and 255 draw a blank.
std::string_view glyph_bytes(std::uint8_t code, GlyphSet set);

}  // namespace glem2
