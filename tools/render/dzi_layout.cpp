#include "dzi_layout.h"

#include <algorithm>

namespace dzi {

Layout::Layout(int width, int height) : width_(width), height_(height), top_level_(0) {
  while ((1L << top_level_) < std::max(width, height)) ++top_level_;
}

int Layout::shrink(int pixels, int level) const {
  const int halvings = top_level_ - level;
  return static_cast<int>((static_cast<long>(pixels) + (1L << halvings) - 1) >> halvings);
}

Span Layout::tile_span(int t, int pixels) {
  return {std::max(0, t * kTileSize - kOverlap), std::min(pixels, (t + 1) * kTileSize + kOverlap)};
}

std::string tile_name(int level, int column, int row) {
  return std::to_string(level) + "/" + std::to_string(column) + "_" + std::to_string(row) + ".png";
}

std::string descriptor(const Layout& layout) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Image xmlns=\"http://schemas.microsoft.com/deepzoom/2008\" Format=\"png\" Overlap=\"" +
         std::to_string(kOverlap) + "\" TileSize=\"" + std::to_string(kTileSize) + "\">\n  <Size Width=\"" +
         std::to_string(layout.width()) + "\" Height=\"" + std::to_string(layout.height()) + "\"/>\n</Image>\n";
}

}  // namespace dzi
