#include "perturbation.h"

#include <algorithm>

namespace deep {

int perturbed_steps(const ReferenceOrbit& orbit, double dcx, double dcy, int limit, PixelState from) {
  const double* zx = orbit.x.data();
  const double* zy = orbit.y.data();
  const int last = orbit.last();
  double dx = from.dx, dy = from.dy;
  int m = from.m;
  for (int step = from.step + 1;; ++step) {
    const double nx = 2 * (zx[m] * dx - zy[m] * dy) + (dx * dx - dy * dy) + dcx;
    const double ny = 2 * (zx[m] * dy + zy[m] * dx) + 2 * dx * dy + dcy;
    dx = nx;
    dy = ny;
    ++m;
    const double x = zx[m] + dx, y = zy[m] + dy;
    const double size = x * x + y * y;
    if (size >= 4 || step >= limit) return step;
    if (size < dx * dx + dy * dy || m == last) {
      dx = x;
      dy = y;
      m = 0;
    }
  }
}

namespace {

// A delta this large goes on in doubles: a step's rounding of a subnormal (2^-1074) is then
// 2^-174 of it, far below a double's own.
constexpr int64_t kDoubleDeltaExponent = -900;

}  // namespace

int perturbed_steps(const ReferenceOrbit& orbit, const FloatExp& dcx, const FloatExp& dcy, int limit) {
  const double* zx = orbit.x.data();
  const double* zy = orbit.y.data();
  const int last = orbit.last();
  FloatExp dx, dy;
  int m = 0;
  for (int step = 1;; ++step) {
    const FloatExp rx = FloatExp::of(zx[m]), ry = FloatExp::of(zy[m]);
    const FloatExp nx = (rx * dx - ry * dy) * 2 + (dx * dx - dy * dy) + dcx;
    const FloatExp ny = (rx * dy + ry * dx) * 2 + dx * dy * 2 + dcy;
    dx = nx;
    dy = ny;
    ++m;
    const double x = zx[m] + dx.to_double(), y = zy[m] + dy.to_double();
    if (x * x + y * y >= 4 || step >= limit) return step;
    const FloatExp fx = FloatExp::of(zx[m]) + dx, fy = FloatExp::of(zy[m]) + dy;
    if (smaller(fx * fx + fy * fy, dx * dx + dy * dy) || m == last) {
      dx = fx;
      dy = fy;
      m = 0;
    }
    if (std::max(dx.e, dy.e) > kDoubleDeltaExponent)
      return perturbed_steps(orbit, dcx.to_double(), dcy.to_double(), limit,
                             {dx.to_double(), dy.to_double(), m, step});
  }
}

}  // namespace deep
