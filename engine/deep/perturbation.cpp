#include "perturbation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace deep {

PerturbReference Reference::lanes() const {
  PerturbReference p{orbit.x.data(), orbit.y.data(), orbit.margin.data(), orbit.last(), orbit.repeat_from, limit,
                     nullptr, 1, false, dc_scale != 0};
  // Without the approximation every step is iterated, periods too.
  if (table) {
    p.skip_periods = true;
    p.blocks = &table->doubles();
    p.longest_block = table->longest_block();
  }
  return p;
}

namespace {

// A delta this large goes on in doubles: a step's rounding of a subnormal (2^-1074) is then
// 2^-174 of it, far below a double's own.
constexpr int64_t kDoubleDeltaExponent = -900;

// So does a pixel only while its dc is a double's with all its digits, or comes scaled: after
// a rebase by a minibrot's nucleus the delta is small again and dc is what moves the pixel off
// the orbit (a dc rounded to 0 there keeps it on it for ever).
bool normal_double(const FloatExp& v) { return v.m == 0 || v.e > kDoubleOffsetExponent; }

// With dc scaled, a delta this large goes on in doubles, where a kernel gives it back only
// below kExactDeltaFloor (2^-900): not a step after it came.
constexpr int64_t kScaledDeltaExponent = -800;

}  // namespace

bool perturbed_deep(const Reference& r, const FloatExp& dcx, const FloatExp& dcy, long& iterations, int& steps,
                    PerturbPixel& at) {
  const double* zx = r.orbit.x.data();
  const double* zy = r.orbit.y.data();
  const double* margin = r.orbit.margin.data();
  const int last = r.orbit.last();
  FloatExp dx = FloatExp::of(at.dx), dy = FloatExp::of(at.dy);
  int m = at.m;
  const int64_t handoff = r.dc_scale != 0                           ? kScaledDeltaExponent
                          : normal_double(dcx) && normal_double(dcy) ? kDoubleDeltaExponent
                                                                     : INT64_MAX;
  for (int step = at.step + 1;; ++step) {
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
    if (rise.to_double() >= margin[m] || step >= r.limit) {
      steps = step;
      return true;
    }
    const FloatExp fx = FloatExp::of(zx[m]) + dx, fy = FloatExp::of(zy[m]) + dy;
    if (smaller(fx * fx + fy * fy, delta) || (m == last && r.orbit.repeat_from < 0)) {
      dx = fx;
      dy = fy;
      m = 0;
    } else if (m == last) {
      m = r.orbit.repeat_from;
    }
    if (std::max(dx.e, dy.e) > handoff) {
      at = {ldexp(dcx, -r.dc_scale).to_double(), ldexp(dcy, -r.dc_scale).to_double(), dx.to_double(), dy.to_double(),
            m, step};
      return false;
    }
  }
}

}  // namespace deep
