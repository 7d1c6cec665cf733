// Where the 640x480 picture goes in a window, and how it is scaled there with even pixels: as
// large as fits at 4:3, centred with bars. At a whole multiple every pixel is an exact square
// block; between multiples each window pixel is the average of the picture over the area it
// covers, so every picture pixel covers the same area, every one-pixel line carries the same
// ink wherever it stands, and none is lost.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"

namespace screen_placement {

struct Placement {
  int x, y, width, height;  // the picture's rectangle in the window
  bool whole_multiple() const;
};

// For a window (or drawable) of `width` x `height` device pixels, at least 640x480.
Placement place(int width, int height);

// The picture pixel under the window pixel (x, y) of a window where the picture is placed at
// `p`: outside 0..639 x 0..479 when (x, y) is on the bars.
struct Point {
  int x, y;
};
Point picture_point(const Placement& p, int x, int y);

// How a backend wants its 32-bit pixels: 0xAARRGGBB, or 0xAABBGGRR (bytes R, G, B, A in memory,
// as a canvas takes them). The scaler treats each byte alike, so either order goes through it.
enum class PixelOrder { argb, abgr };

// The 640x480 picture through its palette, as the window shows it, into `out`.
void picture_pixels(const model::State& state, PixelOrder order, uint32_t* out);

// Scales a 640x480 picture of 0xAARRGGBB pixels to width x height by area, row by row into
// `out` (`pitch` pixels apart). The weights of each size are computed once and kept.
class AreaScaler {
 public:
  void scale(const uint32_t* picture, int width, int height, uint32_t* out, int pitch);

 private:
  struct Tap {
    int first;            // the first source pixel the output pixel covers
    uint32_t w0, w1;      // its share and the next one's, in 1/256ths summing to 256
  };
  static std::vector<Tap> taps(int source, int target);

  int width_ = 0, height_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> row0_, row1_;  // two source rows resampled across, per channel
};

}  // namespace screen_placement
