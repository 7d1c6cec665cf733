// The 8x8 font of outtextxy: printable ASCII and the Spanish letters and signs.
#pragma once

#include <cstdint>

namespace font8x8 {

// Eight rows, top first; bit 7 of each row is the leftmost pixel.
// Code points without a glyph get the glyph of '?'.
const uint8_t* glyph(uint32_t codepoint);

// Whether the font has a glyph of its own for the code point.
bool has_glyph(uint32_t codepoint);

}  // namespace font8x8
