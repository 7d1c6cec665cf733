#include "picture_bands.h"

#include <algorithm>

#include "batch_tool.h"
#include "print_colours.h"

namespace {

// Pixels of a supersampled band averaged at a time: their points stay a few MiB however wide
// the picture is.
constexpr int kAveragedPoints = 4096;

std::unique_ptr<deep::Renderer> deep_renderer(const PictureRequest& request, const deep::View* view,
                                              std::shared_ptr<const deep::SharedReference> reference) {
  if (!view) return nullptr;
  const int width = request.width * request.supersample, height = request.height * request.supersample;
  if (!deep::renderable(*view, width, height))
    batch_tool::refuse(batch_tool::kFailed, "the view is too deep for its pixels to be drawn at " +
                                                std::to_string(width) + "x" + std::to_string(height) +
                                                " points (neighbouring points must be 2^-40000, about 1e-12041, or more apart)");
  if (reference) return std::make_unique<deep::Renderer>(*view, width, height, request.limit, std::move(reference));
  return std::make_unique<deep::Renderer>(*view, width, height, request.limit);
}

}  // namespace

PictureBands::PictureBands(const PictureRequest& request, std::shared_ptr<const deep::View> deep,
                           std::shared_ptr<const deep::SharedReference> reference)
    : request_(request),
      // Computed at n times the size, so that the corners stay the view's corners.
      print_{request.x1, request.y1, request.x2, request.y2, request.width * request.supersample,
             request.height * request.supersample, request.limit},
      deep_(deep_renderer(request, deep.get(), std::move(reference))),
      entry_of_steps_(entries_of_steps(request.limit, request.style)),
      stride_(rgb() ? static_cast<size_t>(request.width) * 3 : band_renderer::row_stride(request.width)),
      band_rows_(rows_that_fit(stride_)) {}

int PictureBands::rows_that_fit(size_t stride) const {
  return static_cast<int>(std::clamp<size_t>(kBandBytes / stride, 1, band_renderer::kBandRows / request_.supersample));
}

void PictureBands::compute_rect(int top, int rows, int left, int columns, uint8_t* entries, size_t stride) const {
  if (deep_) deep_->compute_rect(top, rows, left, columns, entry_of_steps_.data(), entries, stride);
  else band_renderer::compute_rect(print_, top, rows, left, columns, entry_of_steps_.data(), entries, stride);
}

void PictureBands::draw(int top, int rows, uint8_t* out) { draw(top, rows, 0, request_.width, out, stride_); }

void PictureBands::draw(int top, int rows, int left, int columns, uint8_t* out, size_t stride) {
  const int n = request_.supersample;
  if (!rgb()) {
    for (int done = 0; done < rows; done += band_rows_)
      compute_rect(top + done, std::min(band_rows_, rows - done), left, columns,
                   out + static_cast<size_t>(done) * stride, stride);
    return;
  }
  const int rows_at_once = band_renderer::kBandRows / n, pixels_at_once = kAveragedPoints / n;
  const size_t points_stride = band_renderer::row_stride(pixels_at_once * n);
  for (int done = 0; done < rows; done += rows_at_once) {
    const int count = std::min(rows_at_once, rows - done);
    for (int x = 0; x < columns; x += pixels_at_once) {
      const int pixels = std::min(pixels_at_once, columns - x);
      points_.resize(points_stride * count * n);
      compute_rect((top + done) * n, count * n, (left + x) * n, pixels * n, points_.data(), points_stride);
      for (int r = 0; r < count; ++r)
        average(&points_[points_stride * r * n], points_stride, pixels, 1, n, request_.palette,
                out + (static_cast<size_t>(done) + r) * stride + static_cast<size_t>(x) * 3);
    }
  }
}

void for_each_band(PictureBands& bands, int first, int end,
                   const std::function<void(std::vector<uint8_t>& band, int top, int rows)>& take) {
  std::vector<uint8_t> band;
  for (int top = first; top < end; top += bands.band_rows()) {
    batch_tool::stop_if_asked();
    const int rows = std::min(bands.band_rows(), end - top);
    band.resize(bands.stride() * bands.band_rows());
    bands.draw(top, rows, band.data());
    take(band, top, rows);
  }
}
