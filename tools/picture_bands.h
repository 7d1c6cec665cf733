// A view drawn as the batch tools draw it, a band of rows at a time: each pixel the palette
// entry of its point, or with supersampling the average colour of n x n points as 8-bit RGB.
// Memory stays one band whatever the picture's size: the wider the rows, the fewer of them a
// band has, down to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "band_renderer.h"
#include "png_writer.h"

struct PictureSpec {
  double x1, y1, x2, y2;  // column 0 shows x1 and the last column x2; row 0 y2, the last row y1
  int limit;              // 1 or more
  int width, height;      // pixels, 1 or more each
  int supersample = 1;    // 1 to 4 points per pixel along each side
  int style = 1;          // the colouring style
  png_io::Palette palette{};  // the colours averaged when supersampled
};

class PictureBands {
 public:
  // Bytes of a band at most, unless one row is more (it never is up to 1 048 576 pixels).
  static constexpr size_t kBandBytes = size_t{4} << 20;

  explicit PictureBands(const PictureSpec& spec);

  const PictureSpec& spec() const { return spec_; }
  bool rgb() const { return spec_.supersample > 1; }
  int pixel_bytes() const { return rgb() ? 3 : 1; }
  // Rows of pixels `stride()` bytes apart: palette entries, or RGB when supersampled.
  size_t stride() const { return stride_; }
  int band_rows() const { return band_rows_; }
  // Rows a band of that stride may have.
  int rows_that_fit(size_t stride) const;

  // Rows top .. top + rows - 1 into `out`, row by row stride() bytes apart.
  void draw(int top, int rows, uint8_t* out);
  // Their columns left .. left + columns - 1 only, rows `stride` bytes apart (for palette
  // entries a multiple of 64, as band_renderer::row_stride gives).
  void draw(int top, int rows, int left, int columns, uint8_t* out, size_t stride);

 private:
  PictureSpec spec_;
  band_renderer::Print print_;
  std::vector<uint8_t> entry_of_steps_;
  size_t stride_;
  int band_rows_;
  std::vector<uint8_t> points_;  // a tile of the n x n points, when supersampled
};

// Rows first .. end - 1 band by band: `take(band, top, rows)` gets each band in a buffer of
// its own, which it may swap for another of the same size (the PNG writer does).
void for_each_band(PictureBands& bands, int first, int end,
                   const std::function<void(std::vector<uint8_t>& band, int top, int rows)>& take);
