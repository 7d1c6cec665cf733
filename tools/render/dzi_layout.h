// The DZI layout of a pyramid: levels from 1 x 1 (level 0) up to the full size, each
// half the one above rounded up, cut into tiles of 254 pixels with a 1-pixel overlap on the
// sides that have a neighbour (what DZI viewers expect by default), and the XML
// descriptor that names them.
#pragma once

#include <string>

namespace dzi {

constexpr int kTileSize = 254;
constexpr int kOverlap = 1;

// [begin, end) of pixels along one side.
struct Span {
  int begin, end;
};

class Layout {
 public:
  Layout(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int top_level() const { return top_level_; }  // the full size
  int level_width(int level) const { return shrink(width_, level); }
  int level_height(int level) const { return shrink(height_, level); }
  int tile_columns(int level) const { return tiles(level_width(level)); }
  int tile_rows(int level) const { return tiles(level_height(level)); }

  // The tiles along a side of `pixels`, and the pixels of tile `t` with its overlap.
  static int tiles(int pixels) { return (pixels + kTileSize - 1) / kTileSize; }
  static Span tile_span(int t, int pixels);

 private:
  int shrink(int pixels, int level) const;

  int width_, height_, top_level_;
};

// "LEVEL/COLUMN_ROW.png", under the pyramid's NAME_files folder.
std::string tile_name(int level, int column, int row);

// The NAME.dzi file.
std::string descriptor(const Layout& layout);

}  // namespace dzi
