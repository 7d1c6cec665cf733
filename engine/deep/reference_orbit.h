// The orbit of one point in high precision, z(0) = 0 up to its escape or the limit, each z
// rounded to doubles: the orbit every pixel of a deep picture is computed as a delta around.
#pragma once

#include <memory>
#include <vector>

#include "big_float.h"

namespace deep {

struct ReferenceOrbit {
  std::vector<double> x, y;  // z(0) .. z(last), last the step of the escape or the limit
  // 4 - |z|^2 at each step, from the orbit in high precision: a pixel's sum is then
  // |z + dz|^2 = 4 - margin + 2 (x dx + y dy) + |dz|^2, whose test against 4 keeps the digits
  // of a z that comes within far less than a double's rounding of the escape.
  std::vector<double> margin;
  // Where the orbit came back to a z it had, to its last bit, before the limit: z(last) is
  // z(repeat_from) and everything after repeats, so it is kept for one period and a pixel at
  // step last goes on from repeat_from with its delta as it is. -1: the orbit does not repeat.
  int repeat_from = -1;
  int last() const { return static_cast<int>(x.size()) - 1; }
};

// The explorer's iteration at the precision of cx: x' = x x - y y + cx, y' = x y 2 + cy, until
// x x + y y >= 4, step `limit`, or a z the orbit had before.
ReferenceOrbit reference_orbit(const BigFloat& cx, const BigFloat& cy, int limit);

// An orbit computed once for several pictures (a movie's frames), and its point.
struct SharedReference {
  BigFloat cx, cy;
  ReferenceOrbit orbit;
};
std::shared_ptr<const SharedReference> shared_reference(const BigFloat& cx, const BigFloat& cy, int limit);

}  // namespace deep
