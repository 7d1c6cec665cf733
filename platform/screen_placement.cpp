#include "screen_placement.h"

#include <algorithm>
#include <cmath>

#include "model.h"

namespace screen_placement {

bool Placement::whole_multiple() const {
  return width % model::kWidth == 0 && height == width / model::kWidth * model::kHeight;
}

Placement place(int width, int height) {
  // Compared in whole numbers, so that a window of exactly k x 640 by k x 480 is a multiple.
  Placement p{};
  if (static_cast<long>(width) * model::kHeight <= static_cast<long>(height) * model::kWidth) {
    p.width = width;
    p.height = static_cast<int>(std::lround(static_cast<double>(width) * model::kHeight / model::kWidth));
  } else {
    p.height = height;
    p.width = static_cast<int>(std::lround(static_cast<double>(height) * model::kWidth / model::kHeight));
  }
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.x = (width - p.width) / 2;
  p.y = (height - p.height) / 2;
  return p;
}

Point picture_point(const Placement& p, int x, int y) {
  // Floored, so that the bar's pixel just left of or above the picture is -1, not 0.
  auto to_picture = [](long offset, int span, int size) {
    const long scaled = offset * size;
    return static_cast<int>(scaled >= 0 ? scaled / span : -((-scaled + span - 1) / span));
  };
  return {to_picture(static_cast<long>(x) - p.x, p.width, model::kWidth),
          to_picture(static_cast<long>(y) - p.y, p.height, model::kHeight)};
}

void picture_pixels(const model::State& state, PixelOrder order, uint32_t* out) {
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    const model::Rgb6 c = state.palette[i];
    const uint32_t r = model::expand6(c.r), g = model::expand6(c.g), b = model::expand6(c.b);
    lut[i] = 0xFF000000u | g << 8 | (order == PixelOrder::argb ? r << 16 | b : b << 16 | r);
  }
  for (int i = 0; i < model::kWidth * model::kHeight; ++i) out[i] = lut[state.pixels[i] & 15];
}

// An output pixel of a picture enlarged (target >= source) covers at most two source pixels:
// their shares of its width, in 1/256ths.
std::vector<AreaScaler::Tap> AreaScaler::taps(int source, int target) {
  std::vector<Tap> t(target);
  for (int i = 0; i < target; ++i) {
    // Output pixel i spans [i, i + 1) * source / target in source pixels.
    const long lo = static_cast<long>(i) * source, hi = lo + source;  // in 1/target units
    const int first = static_cast<int>(lo / target);
    const long boundary = static_cast<long>(first + 1) * target;
    const long in_first = std::min(hi, boundary) - lo;
    t[i].first = std::min(first, source - 1);
    t[i].w0 = static_cast<uint32_t>((in_first * 256 + source / 2) / source);
    t[i].w1 = 256 - t[i].w0;
  }
  return t;
}

void AreaScaler::scale(const uint32_t* picture, int width, int height, uint32_t* out, int pitch) {
  if (width == model::kWidth && height == model::kHeight) {  // the picture as it is
    for (int y = 0; y < height; ++y) std::copy_n(picture + y * model::kWidth, width, out + static_cast<size_t>(y) * pitch);
    return;
  }
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    columns_ = taps(model::kWidth, width);
    rows_ = taps(model::kHeight, height);
    row0_.assign(static_cast<size_t>(width) * 3, 0);
    row1_.assign(static_cast<size_t>(width) * 3, 0);
  }
  // Source row r resampled across into `into`: three channels per output column, x256.
  auto across = [&](int r, std::vector<uint32_t>& into) {
    const uint32_t* src = picture + static_cast<size_t>(std::min(r, model::kHeight - 1)) * model::kWidth;
    for (int x = 0; x < width; ++x) {
      const Tap& t = columns_[x];
      const uint32_t a = src[t.first], b = src[std::min(t.first + 1, model::kWidth - 1)];
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        into[x * 3 + c] = ((a >> shift) & 255) * t.w0 + ((b >> shift) & 255) * t.w1;
      }
    }
  };
  int have0 = -1, have1 = -1;  // the source rows now in row0_ and row1_
  for (int y = 0; y < height; ++y) {
    const Tap& t = rows_[y];
    if (have0 != t.first) {
      if (have1 == t.first) {
        std::swap(row0_, row1_);
        std::swap(have0, have1);
      } else {
        across(t.first, row0_);
        have0 = t.first;
      }
    }
    if (have1 != t.first + 1) {
      across(t.first + 1, row1_);
      have1 = t.first + 1;
    }
    uint32_t* dst = out + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (row0_[x * 3 + c] * t.w0 + row1_[x * 3 + c] * t.w1 + 32768) >> 16;
        pixel |= std::min<uint32_t>(v, 255) << (16 - 8 * c);
      }
      dst[x] = pixel;
    }
  }
}

}  // namespace screen_placement
