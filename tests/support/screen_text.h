// Reads back text that outtextxy drew, by matching screen cells against the font.
#pragma once

#include <string>

namespace screen_text {

// Marks a cell whose pixels match no glyph.
constexpr char kUnmatched = '\x01';

// The `cells` characters drawn at (x, y) in palette entry `color`, as UTF-8. A pixel counts
// as ink when its entry is `color`; a cell must match a glyph's ink exactly, and an empty
// cell reads as a space. Pixels off the screen count as no ink.
std::string read_text(int x, int y, int cells, int color);

}  // namespace screen_text
