#include "perturbation.h"

#include <algorithm>

namespace deep {

int perturbed_steps(const Reference& r, double dcx, double dcy, long& iterations, PixelState from) {
  const double* zx = r.orbit.x.data();
  const double* zy = r.orbit.y.data();
  const double* margin = r.orbit.margin.data();
  const int last = r.orbit.last();
  double dx = from.dx, dy = from.dy;
  int m = from.m;
  for (int step = from.step + 1;; ++step) {
    ++iterations;
    const Bilinear* b = r.table ? r.table->longest(m, dx * dx + dy * dy, r.limit - step + 1) : nullptr;
    if (b) {
      const double ax = b->ax_d, ay = b->ay_d, bx = b->bx_d, by = b->by_d;
      const double nx = (ax * dx - ay * dy) + (bx * dcx - by * dcy);
      const double ny = (ax * dy + ay * dx) + (bx * dcy + by * dcx);
      dx = nx;
      dy = ny;
      m += b->steps;
      step += b->steps - 1;
    } else {
      const double nx = 2 * (zx[m] * dx - zy[m] * dy) + (dx * dx - dy * dy) + dcx;
      const double ny = 2 * (zx[m] * dy + zy[m] * dx) + 2 * dx * dy + dcy;
      dx = nx;
      dy = ny;
      ++m;
    }
    const double delta = dx * dx + dy * dy;
    if (2 * (zx[m] * dx + zy[m] * dy) + delta >= margin[m] || step >= r.limit) return step;
    const double x = zx[m] + dx, y = zy[m] + dy;
    if (x * x + y * y < delta || m == last) {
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

int perturbed_steps(const Reference& r, const FloatExp& dcx, const FloatExp& dcy, long& iterations) {
  const double* zx = r.orbit.x.data();
  const double* zy = r.orbit.y.data();
  const double* margin = r.orbit.margin.data();
  const int last = r.orbit.last();
  FloatExp dx, dy;
  int m = 0;
  for (int step = 1;; ++step) {
    ++iterations;
    const Bilinear* b = r.table ? r.table->longest(m, dx * dx + dy * dy, r.limit - step + 1) : nullptr;
    if (b) {
      const FloatExp nx = (b->ax * dx - b->ay * dy) + (b->bx * dcx - b->by * dcy);
      const FloatExp ny = (b->ax * dy + b->ay * dx) + (b->bx * dcy + b->by * dcx);
      dx = nx;
      dy = ny;
      m += b->steps;
      step += b->steps - 1;
    } else {
      const FloatExp rx = FloatExp::of(zx[m]), ry = FloatExp::of(zy[m]);
      const FloatExp nx = (rx * dx - ry * dy) * 2 + (dx * dx - dy * dy) + dcx;
      const FloatExp ny = (rx * dy + ry * dx) * 2 + dx * dy * 2 + dcy;
      dx = nx;
      dy = ny;
      ++m;
    }
    const FloatExp delta = dx * dx + dy * dy;
    const FloatExp rise = (dx * zx[m] + dy * zy[m]) * 2 + delta;
    if (rise.to_double() >= margin[m] || step >= r.limit) return step;
    const FloatExp fx = FloatExp::of(zx[m]) + dx, fy = FloatExp::of(zy[m]) + dy;
    if (smaller(fx * fx + fy * fy, delta) || m == last) {
      dx = fx;
      dy = fy;
      m = 0;
    }
    if (std::max(dx.e, dy.e) > kDoubleDeltaExponent)
      return perturbed_steps(r, dcx.to_double(), dcy.to_double(), iterations,
                             {dx.to_double(), dy.to_double(), m, step});
  }
}

}  // namespace deep
