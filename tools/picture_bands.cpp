#include "picture_bands.h"

#include <algorithm>

#include "print_colours.h"

namespace {

// Pixels of a supersampled band averaged at a time: their points stay a few MiB however wide
// the picture is, and as wide as the band renderer's tiles.
constexpr int kAveragedPoints = 4096;

}  // namespace

PictureBands::PictureBands(const PictureSpec& spec)
    : spec_(spec),
      // Computed at n times the size, so that the corners stay the view's corners.
      print_{spec.x1, spec.y1, spec.x2, spec.y2, spec.width * spec.supersample,
             spec.height * spec.supersample, spec.limit},
      entry_of_steps_(entries_of_steps(spec.limit, spec.style)),
      stride_(rgb() ? static_cast<size_t>(spec.width) * 3 : band_renderer::row_stride(spec.width)),
      band_rows_(rows_that_fit(stride_)) {}

int PictureBands::rows_that_fit(size_t stride) const {
  return static_cast<int>(std::clamp<size_t>(kBandBytes / stride, 1, band_renderer::kTileRows / spec_.supersample));
}

void PictureBands::draw(int top, int rows, uint8_t* out) { draw(top, rows, 0, spec_.width, out, stride_); }

void PictureBands::draw(int top, int rows, int left, int columns, uint8_t* out, size_t stride) {
  const int n = spec_.supersample;
  if (!rgb()) {
    for (int done = 0; done < rows; done += band_rows_)
      band_renderer::compute_rect(print_, top + done, std::min(band_rows_, rows - done), left, columns,
                                  entry_of_steps_.data(), out + static_cast<size_t>(done) * stride, stride);
    return;
  }
  const int rows_at_once = band_renderer::kTileRows / n, pixels_at_once = kAveragedPoints / n;
  const size_t points_stride = band_renderer::row_stride(pixels_at_once * n);
  for (int done = 0; done < rows; done += rows_at_once) {
    const int count = std::min(rows_at_once, rows - done);
    for (int x = 0; x < columns; x += pixels_at_once) {
      const int pixels = std::min(pixels_at_once, columns - x);
      points_.resize(points_stride * count * n);
      band_renderer::compute_rect(print_, (top + done) * n, count * n, (left + x) * n, pixels * n,
                                  entry_of_steps_.data(), points_.data(), points_stride);
      for (int r = 0; r < count; ++r)
        average(&points_[points_stride * r * n], points_stride, pixels, 1, n, spec_.palette,
                out + (static_cast<size_t>(done) + r) * stride + static_cast<size_t>(x) * 3);
    }
  }
}

void for_each_band(PictureBands& bands, int first, int end,
                   const std::function<void(std::vector<uint8_t>& band, int top, int rows)>& take) {
  std::vector<uint8_t> band;
  for (int top = first; top < end; top += bands.band_rows()) {
    const int rows = std::min(bands.band_rows(), end - top);
    band.resize(bands.stride() * bands.band_rows());
    bands.draw(top, rows, band.data());
    take(band, top, rows);
  }
}
