// The levels of a DZI pyramid built from the rows of one level as they go by: rows of a
// window of that level come in top to bottom; each level keeps only the rows of its current
// row of tiles, hands on each tile it owns once the tile's last row is in, and averages every
// pair of rows (and of columns) into a row of the level below. A pixel of a smaller level is
// the rounded average of the two to four pixels it covers in the level above, so every window
// whose edges are even at every level it reaches (or the picture's own edges) computes the same
// pixels as the whole picture would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "dzi_layout.h"
#include "png_writer.h"

class PyramidLevels {
 public:
  struct Rect {
    int left, top, right, bottom;  // [left, right) x [top, bottom)
  };
  // A finished tile: `pixels` rows of `width` pixels one after the other, palette entries
  // (`indexed`, the full level of a plain print) or RGB.
  using TakeTile = std::function<void(int level, int column, int row, int width, int height, bool indexed,
                                      std::vector<uint8_t>&& pixels)>;
  // A row of the level below the last one tiled, only its part inside the core, as RGB.
  using TakeRow = std::function<void(int y, const uint8_t* rgb, int width)>;

  // Rows of `window` at `level` will come in. The tiles written are those of levels `level`
  // down to `lowest` whose place begins inside `core` (core edges fall on tile edges at those
  // levels, or on the picture's). With `take_row`, the level below `lowest` is averaged too and
  // its rows inside the core handed on. `palette` colours an indexed top level for averaging.
  PyramidLevels(const dzi::Layout& layout, int level, Rect window, Rect core, int lowest, bool indexed,
                const png_io::Palette& palette, TakeTile take_tile, TakeRow take_row = {});

  // The next row of the window at the top level: its width in pixels, entries or RGB.
  void add_row(const uint8_t* pixels);

 private:
  struct Level {
    int level;
    Rect window, core;
    bool indexed, tiled;
    int tile_begin, tile_end;  // the tile columns owned
    int tile_row, tile_rows_end;  // the row of tiles being gathered, and the end of those owned
    int next_y;
    int first_kept = 0;                       // the row at the front of `kept`
    std::deque<std::vector<uint8_t>> kept;    // rows of the current row of tiles
    std::vector<uint8_t> held;                // an even row's RGB, waiting for its pair
    std::vector<uint8_t> rgb, below;          // an indexed row's colours; the averaged row
  };
  void add(size_t i, const uint8_t* pixels);
  void write_tiles(Level& l);

  const dzi::Layout& layout_;
  png_io::Palette palette_;
  TakeTile take_tile_;
  TakeRow take_row_;
  std::vector<Level> levels_;
};
