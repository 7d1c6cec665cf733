#include "bilinear_table.h"

#include <algorithm>

namespace deep {
namespace {

FloatExp size_of(const FloatExp& x, const FloatExp& y) { return sqrt(x * x + y * y); }

Bilinear with_radius(Bilinear b, const FloatExp& radius) {
  b.radius = radius;
  b.radius_squared = (radius * radius).to_double();
  return b;
}

// One step from m: A = 2 Z, B = 1, valid while |dz| <= 2^-53 |Z| (then |dz|^2 <= 2^-54 |2 Z dz|)
// and while z = Z + dz cannot escape there: |dz| (2 |Z| + 1) below the margin 4 - |Z|^2.
Bilinear single_step(const ReferenceOrbit& orbit, int m) {
  Bilinear b;
  b.ax = FloatExp::of(2 * orbit.x[m]);
  b.ay = FloatExp::of(2 * orbit.y[m]);
  b.bx = FloatExp::of(1);
  b.steps = 1;
  const FloatExp z = size_of(FloatExp::of(orbit.x[m]), FloatExp::of(orbit.y[m]));
  const FloatExp linear = z * 0x1p-53;
  const FloatExp inside = FloatExp::of(orbit.margin[m] * 0.5) / (z * 2 + FloatExp::of(1));
  return with_radius(b, smaller(inside, linear) ? inside : linear);
}

// x, then y.
Bilinear merged(const Bilinear& x, const Bilinear& y, const FloatExp& dc_max) {
  Bilinear b;
  b.ax = y.ax * x.ax - y.ay * x.ay;
  b.ay = y.ax * x.ay + y.ay * x.ax;
  b.bx = y.ax * x.bx - y.ay * x.by + y.bx;
  b.by = y.ax * x.by + y.ay * x.bx + y.by;
  b.steps = x.steps + y.steps;
  // After x, |dz| is at most |A_x| |dz| + |B_x| dc_max, which must be within y's radius.
  FloatExp radius = x.radius;
  const FloatExp a_x = size_of(x.ax, x.ay);
  const FloatExp room = y.radius - size_of(x.bx, x.by) * dc_max;
  if (room.m <= 0) radius = FloatExp{};
  else if (a_x.m != 0 && smaller(room / a_x, radius)) radius = room / a_x;
  return with_radius(b, radius);
}

}  // namespace

BilinearTable::BilinearTable(const ReferenceOrbit& orbit, const FloatExp& dc_max) {
  std::vector<Bilinear> level;
  for (int m = 1; m < orbit.last(); ++m) level.push_back(single_step(orbit, m));
  while (!level.empty()) {
    levels_.push_back(level);
    std::vector<Bilinear> up;
    for (size_t k = 0; k + 1 < level.size(); k += 2) up.push_back(merged(level[k], level[k + 1], dc_max));
    level.swap(up);
  }
  set_doubles();
}

void BilinearTable::set_doubles() {
  for (auto& level : levels_)
    for (Bilinear& b : level) b.doubles = {b.ax.to_double(), b.ay.to_double(), b.bx.to_double(), b.by.to_double(), b.steps};
  if (!levels_.empty())
    for (const Bilinear& b : levels_[0]) first_fit_.push_back(b.radius_squared);
}

const PerturbBlock* BilinearTable::longest_doubles(const void* table, int m, double size_squared, int most) {
  const Bilinear* b = static_cast<const BilinearTable*>(table)->longest(m, size_squared, most);
  return b ? &b->doubles : nullptr;
}

template <class Fits>
const Bilinear* BilinearTable::find(int m, int most, const Fits& fits) const {
  if (m < 1 || levels_.empty() || static_cast<size_t>(m - 1) >= levels_[0].size()) return nullptr;
  // A block's radius is at most its first half's, so the one step from m has the largest:
  // a delta it does not hold no longer block holds either.
  if (!fits(levels_[0][m - 1])) return nullptr;
  // Blocks of 2^j steps start at 1 + k 2^j: from m, those whose 2^j divides m - 1 and is at
  // most `most`, the longest first.
  const unsigned from = static_cast<unsigned>(m - 1);
  int j = static_cast<int>(levels_.size()) - 1;
  if (from != 0) j = std::min(j, __builtin_ctz(from));
  j = std::min(j, 31 - __builtin_clz(static_cast<unsigned>(most)));
  for (; j >= 0; --j) {
    const size_t k = from >> j;
    if (k < levels_[j].size() && fits(levels_[j][k])) return &levels_[j][k];
  }
  return nullptr;
}

const Bilinear* BilinearTable::longest(int m, double size_squared, int most) const {
  return find(m, most, [&](const Bilinear& b) { return size_squared < b.radius_squared; });
}

const Bilinear* BilinearTable::longest(int m, const FloatExp& size_squared, int most) const {
  return find(m, most, [&](const Bilinear& b) { return smaller(size_squared, b.radius * b.radius); });
}

}  // namespace deep
