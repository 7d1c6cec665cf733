// The picture in a window of any size: where it goes, and even pixels between whole multiples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "screen_placement.h"

namespace {

using screen_placement::Placement;

// Sizes cover an exact fit, windows too wide and too tall for 4:3, and sides where rounding
// matters.
TEST(ScreenPlacement, TheLargest4By3RectangleCentredWithBars) {
  struct Case { int w, h; Placement want; bool multiple; };
  // The side that limits the picture fills the window and the other follows at 4:3, with the
  // leftover halved and rounded down: 1000x500 gives a width of 500*4/3, rounded to 667, and a
  // left bar of 333/2 = 166. The flag is true where 640x480 fits a whole number of times, so
  // 960x720, at 1.5, is false.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}, true},     {1280, 960, {0, 0, 1280, 960}, true},
      {960, 720, {0, 0, 960, 720}, false},    {1920, 1080, {240, 0, 1440, 1080}, false},
      {1920, 1440, {0, 0, 1920, 1440}, true}, {1000, 500, {166, 0, 667, 500}, false},
      {700, 1000, {0, 237, 700, 525}, false}, {2560, 1440, {320, 0, 1920, 1440}, true},
  };
  for (const Case& c : cases) {
    const Placement p = screen_placement::place(c.w, c.h);
    EXPECT_EQ((std::vector<int>{p.x, p.y, p.width, p.height}),
              (std::vector<int>{c.want.x, c.want.y, c.want.width, c.want.height}))
        << c.w << "x" << c.h;
    EXPECT_EQ(p.whole_multiple(), c.multiple) << c.w << "x" << c.h;
  }
}

TEST(ScreenPlacement, WindowPixelsToPictureThroughTheBars) {
  struct Case { int w, h, x, y, want_x, want_y; };
  // Coordinates divide by the scale and round down, not towards zero. At 1920x1080 the scale is
  // 2.25, so column 239 gives floor(-1/2.25) = -1; truncation would give 0, a real picture column.
  // Points over the bars are not clamped: the far bars start at 640 and 480.
  const Case cases[] = {
      {640, 480, 0, 0, 0, 0},          {640, 480, 639, 479, 639, 479},
      {1280, 960, 1279, 959, 639, 479}, {1280, 960, 641, 3, 320, 1},
      // 1920x1080: bars of 240 left and right.
      {1920, 1080, 239, 540, -1, 240}, {1920, 1080, 240, 540, 0, 240},
      {1920, 1080, 1679, 0, 639, 0},   {1920, 1080, 1680, 1079, 640, 479},
      {1920, 1080, 0, 0, -107, 0},
      // 700x1000: bars of 237 above and below.
      {700, 1000, 350, 236, 320, -1},  {700, 1000, 350, 237, 320, 0},
      {700, 1000, 699, 761, 639, 479}, {700, 1000, 0, 762, 0, 480},
  };
  for (const Case& c : cases) {
    const auto point = screen_placement::picture_point(screen_placement::place(c.w, c.h), c.x, c.y);
    EXPECT_EQ((std::vector<int>{point.x, point.y}), (std::vector<int>{c.want_x, c.want_y}))
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
}

// The red ink of a cross-section of the scaled picture, in output pixels of full red.
double ink(const std::vector<uint32_t>& out, int width, int from, int to, int at, bool across) {
  // The width is the row stride of the output; at is a row when across is true and a column
  // otherwise.
  double sum = 0;
  for (int i = from; i < to; ++i) {
    const uint32_t p = across ? out[static_cast<size_t>(at) * width + i] : out[static_cast<size_t>(i) * width + at];
    sum += ((p >> 16) & 255) / 255.0;
  }
  return sum;
}

TEST(ScreenPlacement, EveryOnePixelLineCarriesTheSameInkAtAnySize) {
  // A red one-pixel line at every fifth column and row of a black picture.
  std::vector<uint32_t> picture(640 * 480, 0xFF000000u);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (x % 5 == 2 || y % 5 == 2) picture[y * 640 + x] = 0xFFFF0000u;
  for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{641, 481},
                             std::pair{1000, 750}, std::pair{1280, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    screen_placement::AreaScaler scaler;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    scaler.scale(picture.data(), w, h, out.data(), w);
    const double s = w / 640.0;
    // Across each vertical line, halfway between two horizontal ones: the same ink, s.
    for (int line = 2; line < 640; line += 5) {
      // The slice reaches 1.5 picture pixels beyond each side of the line, which covers line to
      // line + 1. The neighbouring lines end at line - 4 and begin at line + 5, so their ink stays
      // out of the sum.
      const int from = static_cast<int>(std::floor((line - 1.5) * s)), to = static_cast<int>(std::ceil((line + 2.5) * s));
      const int row = static_cast<int>((line % 480 / 5 * 5 + 4.5) * s);
      ASSERT_NEAR(ink(out, w, std::max(from, 0), std::min(to, w), row, true), s, 0.03) << "column " << line;
    }
    for (int line = 2; line < 480; line += 5) {
      const int from = static_cast<int>(std::floor((line - 1.5) * s)), to = static_cast<int>(std::ceil((line + 2.5) * s));
      const int column = static_cast<int>((line / 5 * 5 + 4.5) * s);
      ASSERT_NEAR(ink(out, w, std::max(from, 0), std::min(to, h), column, false), s, 0.03) << "row " << line;
    }
  }
}

TEST(ScreenPlacement, AtAWholeMultipleEveryPixelIsASquareBlock) {
  std::vector<uint32_t> picture(640 * 480);
  // An odd multiplier gives different low 24 bits for each index below 2^24, so no two of the
  // 307200 pixels share a colour and a block copied from the wrong pixel cannot match.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
  screen_placement::AreaScaler scaler;
  std::vector<uint32_t> out(1920 * 1440);
  scaler.scale(picture.data(), 1920, 1440, out.data(), 1920);
  for (int y = 0; y < 1440; ++y)
    for (int x = 0; x < 1920; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * 1920 + x], picture[(y / 3) * 640 + x / 3]) << x << "," << y;
}

}  // namespace
