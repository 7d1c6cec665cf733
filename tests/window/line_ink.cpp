// Checks a screenshot of the window for even lines: the one-pixel outline of a box drawn on
// black (its rectangle given in picture pixels, its colour read from the 640x480 reference
// picture) must carry the same ink on every side and at every point, the window's scale, as
// area-correct scaling gives. Prints what it measured; exits 0 when every sample is within
// 0.1 of the scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoded_png.h"
#include "screen_placement.h"

namespace {

DecodedPng shot;
screen_placement::Placement where;
double scale;
double line_value;  // red of the outline at full ink

double red(int x, int y) { return shot.rows[y][x * 3]; }

// The ink across the picture's column `column` at picture row `row` (or across a row).
double ink(int column, int row, bool vertical) {
  const int centre = vertical ? row : column, line = vertical ? column : row;
  const int at = (vertical ? where.y : where.x) + static_cast<int>((centre + 0.5) * scale);
  const int origin = vertical ? where.x : where.y;
  // Every window pixel that covers part of the line, and of its neighbours only.
  const int from = origin + static_cast<int>(std::floor(line * scale));
  const int to = origin + static_cast<int>(std::ceil((line + 1) * scale));
  double sum = 0;
  for (int i = from; i < to; ++i) sum += (vertical ? red(i, at) : red(at, i)) / line_value;
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  DecodedPng reference;
  auto rgb = [](const DecodedPng& png) { return !png.rows.empty() && png.rows[0].size() == png.width * 3; };
  if (argc != 7 || !read_png(argv[1], shot) || !read_png(argv[2], reference) || !rgb(shot) ||
      !rgb(reference) || reference.width != 640) {
    std::fprintf(stderr, "usage: line_ink SHOT.png REFERENCE.png X1 Y1 X2 Y2 (RGB or palette pictures)\n");
    return 2;
  }
  const int x1 = std::atoi(argv[3]), y1 = std::atoi(argv[4]), x2 = std::atoi(argv[5]), y2 = std::atoi(argv[6]);
  where = screen_placement::place(static_cast<int>(shot.width), static_cast<int>(shot.height));
  scale = where.width / 640.0;
  line_value = reference.rows[(y1 + y2) / 2][x1 * 3];
  if (line_value == 0) {
    std::printf("the reference has no red outline at column %d\n", x1);
    return 2;
  }
  double lo = 1e9, hi = -1e9;
  // Away from the corners, where a window pixel may also cover the other side.
  for (int y = y1 + 2; y < y2 - 1; ++y)
    for (int x : {x1, x2}) {
      const double v = ink(x, y, true);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
  for (int x = x1 + 2; x < x2 - 1; ++x)
    for (int y : {y1, y2}) {
      const double v = ink(x, y, false);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
  const bool even = lo >= scale - 0.1 && hi <= scale + 0.1;
  std::printf("%s: scale %.3f, ink of the outline from %.3f to %.3f\n", even ? "even" : "uneven", scale, lo, hi);
  return even ? 0 : 1;
}
