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

BilinearTable::BilinearTable(const ReferenceOrbit& orbit, const FloatExp& dc_max, bool exact_kept, int64_t b_scale) {
  const int last = std::max(orbit.last(), 0);
  // Level j holds blocks of 2^j steps from m = 1 + k 2^j; each level half the one below.
  std::vector<size_t> sizes;
  for (size_t n = last > 1 ? static_cast<size_t>(last - 1) : 0; n > 0; n /= 2) sizes.push_back(n);
  levels_count_ = static_cast<int>(sizes.size());
  // The blocks from each step, where the doubles keep them: ever longer, from first[m] on.
  size_t total = 0;
  for (int m = 0; m <= last; ++m) {
    size_t count = 0;
    const unsigned from = static_cast<unsigned>(m - 1);
    while (m >= 1 && count < sizes.size() && (from & ((1u << count) - 1)) == 0 && (from >> count) < sizes[count])
      ++count;
    first_.push_back(static_cast<double>(total));
    count_.push_back(static_cast<double>(count));
    total += count;
  }
  ax_.assign(std::max<size_t>(total, 1), 0.0);
  ay_ = bx_ = by_ = ax_;
  // Vectors of radii load past the last one.
  radius_squared_.assign(total + 8, 0.0);
  auto put = [&](size_t j, size_t k, const Bilinear& b) {
    const size_t i = static_cast<size_t>(first_[1 + (k << j)]) + j;
    ax_[i] = b.ax.to_double(), ay_[i] = b.ay.to_double();
    bx_[i] = ldexp(b.bx, b_scale).to_double(), by_[i] = ldexp(b.by, b_scale).to_double();
    radius_squared_[i] = b.radius_squared;
  };
  // Level by level, each merged from the one below, which then goes unless the exact table is
  // kept; the single steps are made from the orbit as they are needed, not kept.
  std::vector<Bilinear> level;
  if (!sizes.empty()) {
    std::vector<Bilinear> singles;
    for (size_t k = 0; k < sizes[0]; ++k) {
      const Bilinear b = single_step(orbit, static_cast<int>(k) + 1);
      put(0, k, b);
      if (exact_kept) {
        singles.push_back(b);
      } else if (k % 2 == 1) {
        level.push_back(merged(single_step(orbit, static_cast<int>(k)), b, dc_max));
      }
    }
    if (exact_kept) {
      for (size_t k = 0; k + 1 < singles.size(); k += 2) level.push_back(merged(singles[k], singles[k + 1], dc_max));
      levels_.push_back(std::move(singles));
    }
  }
  for (size_t j = 1; j < sizes.size(); ++j) {
    for (size_t k = 0; k < level.size(); ++k) put(j, k, level[k]);
    std::vector<Bilinear> up;
    for (size_t k = 0; k + 1 < level.size(); k += 2) up.push_back(merged(level[k], level[k + 1], dc_max));
    if (exact_kept) levels_.push_back(std::move(level));
    level = std::move(up);
  }
  for (int m = 0; m <= last; ++m) {
    const size_t first = static_cast<size_t>(first_[m]), count = static_cast<size_t>(count_[m]);
    fit_.push_back(count ? radius_squared_[first] : 0.0);
    longest_block_.push_back(count ? static_cast<double>(first + count - 1) : 0.0);
    longest_steps_.push_back(count ? static_cast<double>(1u << (count - 1)) : 0.0);
    longest_fit_.push_back(count ? radius_squared_[first + count - 1] : 0.0);
  }
  doubles_ = {ax_.data(),    ay_.data(),    bx_.data(),  by_.data(),
              radius_squared_.data(), first_.data(), count_.data(), fit_.data(),
              longest_block_.data(), longest_steps_.data(), longest_fit_.data()};
}

const Bilinear* BilinearTable::longest(int m, const FloatExp& size_squared, int most) const {
  if (m < 1 || levels_.empty() || static_cast<size_t>(m - 1) >= levels_[0].size()) return nullptr;
  auto fits = [&](const Bilinear& b) { return smaller(size_squared, b.radius * b.radius); };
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

}  // namespace deep
