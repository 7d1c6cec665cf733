#include "print_pyramid.h"

#include <algorithm>
#include <cstring>

#include "batch_tool.h"
#include "progress.h"
#include "pyramid_levels.h"

namespace {

using dzi::kTileSize;
using Rect = PyramidLevels::Rect;

// Rows a level keeps for a row of tiles, at most.
constexpr long kKeptRows = kTileSize + 2 * dzi::kOverlap + 1;

}  // namespace

int block_halvings(const dzi::Layout& layout, int pixel_bytes) {
  int best = 0;
  long best_bytes = 0;
  for (int j = 0; j < layout.top_level(); ++j) {
    const long side = (static_cast<long>(kTileSize) << j) + (4L << j);
    // A block's levels (its full level, then RGB halving), and the rows gathered below them.
    const long bytes = kKeptRows * side * (pixel_bytes + 3) + 7 * kKeptRows * layout.level_width(layout.top_level() - j - 1);
    if (j == 0 || bytes < best_bytes) best = j, best_bytes = bytes;
  }
  return best;
}

void print_pyramid(PictureBands& bands, PyramidFiles& files) {
  const PictureRequest& request = bands.request();
  print_pyramid(bands, files, block_halvings(dzi::Layout(request.width, request.height), bands.pixel_bytes()));
}

void print_pyramid(PictureBands& bands, PyramidFiles& files, int halvings) {
  const PictureRequest& request = bands.request();
  const dzi::Layout layout(request.width, request.height);
  const int top = layout.top_level(), below = top - halvings - 1, bytes = bands.pixel_bytes();
  const int side = kTileSize << halvings, margin = 2 << halvings, gathered = side >> (halvings + 1);
  const int width = request.width, height = request.height;
  progress::Bar bar(static_cast<long>(layout.tile_columns(top)) * layout.tile_rows(top), "tile");
  auto take_tile = [&](int level, int column, int row, int w, int h, bool indexed, std::vector<uint8_t>&& pixels) {
    files.add_tile(level, column, row, w, h, indexed, std::move(pixels));
    if (level == top) bar.advance();
  };

  // The smaller levels, from rows of the level below the blocks' gathered a row of blocks at a time.
  const int below_width = layout.level_width(below), below_height = layout.level_height(below);
  PyramidLevels rest(layout, below, {0, 0, below_width, below_height}, {0, 0, below_width, below_height}, 0,
                     false, request.palette, take_tile);
  std::vector<uint8_t> rows(static_cast<size_t>(gathered) * below_width * 3), band;
  for (int block_top = 0; block_top < height; block_top += side) {
    const int gathered_top = block_top >> (halvings + 1);
    for (int block_left = 0; block_left < width; block_left += side) {
      const Rect core{block_left, block_top, std::min(width, block_left + side), std::min(height, block_top + side)};
      const Rect window{std::max(0, core.left - margin), std::max(0, core.top - margin),
                        std::min(width, core.right + margin), std::min(height, core.bottom + margin)};
      const int gathered_left = block_left >> (halvings + 1);
      PyramidLevels block(layout, top, window, core, top - halvings, !bands.rgb(), request.palette, take_tile,
                          [&](int y, const uint8_t* rgb, int w) {
                            std::memcpy(&rows[(static_cast<size_t>(y - gathered_top) * below_width + gathered_left) * 3],
                                        rgb, static_cast<size_t>(w) * 3);
                          });
      const int columns = window.right - window.left;
      const size_t stride = band_renderer::row_stride(columns * bytes);
      const int band_rows = bands.rows_that_fit(stride);
      band.resize(stride * band_rows);
      for (int y = window.top; y < window.bottom; y += band_rows) {
        const int count = std::min(band_rows, window.bottom - y);
        batch_tool::stop_if_asked();  // a signal stops the print before its next band
        bands.draw(y, count, window.left, columns, band.data(), stride);
        for (int r = 0; r < count; ++r) block.add_row(&band[stride * r]);
      }
    }
    const int gathered_rows = std::min(gathered, below_height - gathered_top);
    for (int r = 0; r < gathered_rows; ++r) rest.add_row(&rows[static_cast<size_t>(r) * below_width * 3]);
  }
}
