#include "pyramid_levels.h"

#include <algorithm>

namespace {

using dzi::Layout;

PyramidLevels::Rect halved(const PyramidLevels::Rect& r) {
  return {r.left / 2, r.top / 2, (r.right + 1) / 2, (r.bottom + 1) / 2};
}

int tiles_from(int edge) { return (edge + dzi::kTileSize - 1) / dzi::kTileSize; }

}  // namespace

PyramidLevels::PyramidLevels(const Layout& layout, int level, Rect window, Rect core, int lowest, bool indexed,
                             const png_io::Palette& palette, TakeTile take_tile, TakeRow take_row)
    : layout_(layout), palette_(palette), take_tile_(std::move(take_tile)), take_row_(std::move(take_row)) {
  const int last = take_row_ ? lowest - 1 : lowest;
  for (int l = level; l >= last; --l) {
    Level v{};
    v.level = l;
    v.window = window;
    v.core = core;
    v.indexed = indexed && l == level;
    v.tiled = l >= lowest;
    v.tile_begin = tiles_from(core.left);
    v.tile_end = tiles_from(core.right);
    v.tile_row = tiles_from(core.top);
    v.tile_rows_end = tiles_from(core.bottom);
    v.next_y = window.top;
    levels_.push_back(std::move(v));
    window = halved(window);
    core = halved(core);
  }
}

void PyramidLevels::add_row(const uint8_t* pixels) { add(0, pixels); }

void PyramidLevels::add(size_t i, const uint8_t* pixels) {
  Level& l = levels_[i];
  const int y = l.next_y++, width = l.window.right - l.window.left;
  if (!l.tiled) {
    if (y >= l.core.top && y < l.core.bottom)
      take_row_(y, pixels + static_cast<size_t>(l.core.left - l.window.left) * 3, l.core.right - l.core.left);
    return;
  }
  if (l.tile_row < l.tile_rows_end) {
    const int height = layout_.level_height(l.level);
    const dzi::Span rows = Layout::tile_span(l.tile_row, height);
    if (y >= rows.begin) {
      if (l.kept.empty()) l.first_kept = y;
      l.kept.emplace_back(pixels, pixels + static_cast<size_t>(width) * (l.indexed ? 1 : 3));
    }
    if (y == rows.end - 1) {
      write_tiles(l);
      if (++l.tile_row < l.tile_rows_end) {
        for (const int keep = Layout::tile_span(l.tile_row, height).begin; l.first_kept < keep && !l.kept.empty();
             ++l.first_kept)
          l.kept.pop_front();
      } else {
        l.kept.clear();
      }
    }
  }
  if (i + 1 == levels_.size()) return;

  const uint8_t* rgb = pixels;
  if (l.indexed) {
    l.rgb.resize(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
      const png_io::Rgb8 c = palette_[pixels[x] & 15];
      l.rgb[3 * x] = c.r, l.rgb[3 * x + 1] = c.g, l.rgb[3 * x + 2] = c.b;
    }
    rgb = l.rgb.data();
  }
  // The window's top is even, so row y pairs with y + 1; the picture's last row may be alone.
  const bool alone = y % 2 == 0 && y + 1 >= l.window.bottom;
  if (y % 2 == 0 && !alone) {
    l.held.assign(rgb, rgb + static_cast<size_t>(width) * 3);
    return;
  }
  const uint8_t* first = alone ? rgb : l.held.data();
  const int below = (l.window.right + 1) / 2 - l.window.left / 2, rows = alone ? 1 : 2;
  l.below.resize(static_cast<size_t>(below) * 3);
  for (int x = 0; x < below; ++x) {
    const int columns = 2 * x + 1 < width ? 2 : 1, count = rows * columns;
    for (int c = 0; c < 3; ++c) {
      int sum = 0;
      for (int dx = 0; dx < columns; ++dx) {
        sum += first[3 * (2 * x + dx) + c];
        if (rows == 2) sum += rgb[3 * (2 * x + dx) + c];
      }
      l.below[3 * x + c] = static_cast<uint8_t>((sum + count / 2) / count);
    }
  }
  add(i + 1, l.below.data());
}

void PyramidLevels::write_tiles(Level& l) {
  const int bytes = l.indexed ? 1 : 3;
  const dzi::Span rows = Layout::tile_span(l.tile_row, layout_.level_height(l.level));
  for (int t = l.tile_begin; t < l.tile_end; ++t) {
    const dzi::Span columns = Layout::tile_span(t, layout_.level_width(l.level));
    const int width = columns.end - columns.begin, height = rows.end - rows.begin;
    const size_t row_bytes = static_cast<size_t>(width) * bytes;
    std::vector<uint8_t> tile(row_bytes * height);
    for (int y = rows.begin; y < rows.end; ++y)
      std::copy_n(&l.kept[y - l.first_kept][static_cast<size_t>(columns.begin - l.window.left) * bytes], row_bytes,
                  &tile[row_bytes * (y - rows.begin)]);
    take_tile_(l.level, t, l.tile_row, width, height, l.indexed, std::move(tile));
  }
}
