#include "screen_text.h"

#include <array>
#include <cstdint>
#include <map>

#include "font8x8.h"
#include "model.h"

namespace screen_text {
namespace {

using Cell = std::array<uint8_t, 8>;

// Every code point the font draws with its own glyph, keyed by bitmap. The font's
// extras all lie below U+0250, so that range covers it; the first code point wins for
// the empty bitmap, which makes it read as a space.
const std::map<Cell, uint32_t>& glyphs_by_bitmap() {
  static const std::map<Cell, uint32_t> table = [] {
    std::map<Cell, uint32_t> t;
    for (uint32_t cp = 0x20; cp < 0x250; ++cp) {
      if (!font8x8::has_glyph(cp)) continue;
      const uint8_t* rows = font8x8::glyph(cp);
      Cell cell;
      for (int r = 0; r < 8; ++r) cell[r] = rows[r];
      t.emplace(cell, cp);
    }
    return t;
  }();
  return table;
}

Cell ink_at(int left, int top, int color) {
  Cell cell{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int x = left + c, y = top + r;
      const bool on_screen = x >= 0 && x < model::kWidth && y >= 0 && y < model::kHeight;
      if (on_screen && model::pixel(x, y) == color) cell[r] |= static_cast<uint8_t>(0x80 >> c);
    }
  return cell;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string read_text(int x, int y, int cells, int color) {
  const auto& table = glyphs_by_bitmap();
  std::string out;
  for (int i = 0; i < cells; ++i) {
    const auto found = table.find(ink_at(x + 8 * i, y, color));
    if (found == table.end()) out += kUnmatched;
    else append_utf8(out, found->second);
  }
  return out;
}

}  // namespace screen_text
