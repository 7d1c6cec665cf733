// A view drawn as the batch tools draw it (in doubles, or a deep view by perturbation), a band
// of rows at a time: each pixel the palette
// entry of its point, or with supersampling the average colour of n x n points as 8-bit RGB.
// Memory stays one band whatever the picture's size: the wider the rows, the fewer of them a
// band has, down to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "band_renderer.h"
#include "deep_renderer.h"
#include "png_writer.h"

struct PictureRequest {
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

  // With `deep`, that view is drawn by perturbation instead of x1 .. y2 (around `reference`,
  // or its own centre's orbit); one too deep to draw at the size ends the tool as failed.
  explicit PictureBands(const PictureRequest& request, std::shared_ptr<const deep::View> deep = nullptr,
                        std::shared_ptr<const deep::SharedReference> reference = nullptr);

  const PictureRequest& request() const { return request_; }
  bool rgb() const { return request_.supersample > 1; }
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
  void compute_rect(int top, int rows, int left, int columns, uint8_t* entries, size_t stride) const;

  PictureRequest request_;
  band_renderer::Print print_;
  std::unique_ptr<deep::Renderer> deep_;
  std::vector<uint8_t> entry_of_steps_;
  size_t stride_;
  int band_rows_;
  std::vector<uint8_t> points_;  // a tile of the n x n points, when supersampled
};

// Rows first .. end - 1 band by band: `take(band, top, rows)` gets each band in a buffer of
// its own, which it may swap for another of the same size (the PNG writer does). A signal
// that stops the tool ends it before the next band.
void for_each_band(PictureBands& bands, int first, int end,
                   const std::function<void(std::vector<uint8_t>& band, int top, int rows)>& take);
