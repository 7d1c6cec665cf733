// Pictures of any size for prints, computed band by band in one pass at the limit: each band
// of whole rows one job of the column pool, whose columns take no memory of its own (each is
// computed in its thread's scratch and goes straight into the band), and each column long
// enough to keep the vector unit busy. Column 0 shows x1 and the last column x2, row 0 shows
// y2 and the last row y1, as the explorer's screen does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace band_renderer {

struct Print {
  double x1, y1, x2, y2;
  int width, height;  // 1 or more each
  int limit;          // 1 or more
};

// Rows per band at most.
constexpr int kBandRows = 256;

// Bytes from one row of a band to the next that keep the threads writing a band from sharing
// cache lines: the width rounded up to whole lines.
size_t row_stride(int width);

// Rows top .. top + rows - 1, columns left .. left + columns - 1 into `entries`, row by row
// `stride` bytes apart (a multiple of 64, as row_stride gives): the palette entry
// `entry_of_steps[s]` of a point that escaped after s steps, 0 for one that reached the limit.
// `entry_of_steps` has limit + 1 entries. A point's entry depends only on its row and column.
void compute_rect(const Print& p, int top, int rows, int left, int columns, const uint8_t* entry_of_steps,
                  uint8_t* entries, size_t stride);
// Whole rows: columns 0 .. width - 1.
void compute_rows(const Print& p, int top, int rows, const uint8_t* entry_of_steps, uint8_t* entries,
                  size_t stride);

}  // namespace band_renderer
