#include "picture_bands.h"

#include <algorithm>

#include "batch_tool.h"
#include "print_colours.h"

namespace {

std::unique_ptr<deep::Renderer> deep_renderer(const PictureSpec& spec, const deep::View* view) {
  if (!view) return nullptr;
  const int width = spec.width * spec.supersample, height = spec.height * spec.supersample;
  if (!deep::renderable(*view, width, height))
    batch_tool::refuse(batch_tool::kFailed, "the view is too deep for its pixels to be drawn at " +
                                                std::to_string(width) + "x" + std::to_string(height) +
                                                " points (neighbouring points must be 2^-40000, about 1e-12041, or more apart)");
  return std::make_unique<deep::Renderer>(*view, width, height, spec.limit);
}

}  // namespace

PictureBands::PictureBands(const PictureSpec& spec, std::shared_ptr<const deep::View> deep)
    : spec_(spec),
      // Computed at n times the size, so that the corners stay the view's corners.
      print_{spec.x1, spec.y1, spec.x2, spec.y2, spec.width * spec.supersample,
             spec.height * spec.supersample, spec.limit},
      deep_(deep_renderer(spec, deep.get())),
      entry_of_steps_(entries_of_steps(spec.limit, spec.style)),
      points_stride_(band_renderer::row_stride(print_.width)),
      stride_(rgb() ? static_cast<size_t>(spec.width) * 3 : points_stride_),
      band_rows_(std::max(1, band_renderer::kTileRows / spec.supersample)) {}

void PictureBands::compute(int top, int rows, uint8_t* entries, size_t stride) const {
  if (deep_) deep_->compute_rows(top, rows, entry_of_steps_.data(), entries, stride);
  else band_renderer::compute_rows(print_, top, rows, entry_of_steps_.data(), entries, stride);
}

void PictureBands::draw(int top, int rows, uint8_t* out) {
  const int n = spec_.supersample;
  for (int done = 0; done < rows; done += band_rows_) {
    const int count = std::min(band_rows_, rows - done);
    uint8_t* band = out + static_cast<size_t>(done) * stride_;
    if (!rgb()) {
      compute(top + done, count, band, stride_);
      continue;
    }
    points_.resize(points_stride_ * count * n);
    compute((top + done) * n, count * n, points_.data(), points_stride_);
    average(points_.data(), points_stride_, spec_.width, count, n, spec_.palette, band);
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
