#include "mpfr_brute_force.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "processors.h"

namespace {

using deep::BigFloat;

int steps_at(const BigFloat& cx, const BigFloat& cy, int limit, long bits) {
  BigFloat x(bits), y(bits), xx(bits), yy(bits), xy(bits), sum(bits);
  mpfr_set_zero(x.get(), 1);
  mpfr_set_zero(y.get(), 1);
  int steps = 0;
  for (;;) {
    mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
    mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
    mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
    mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
    mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
    ++steps;
    mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
    mpfr_add(sum.get(), xx.get(), yy.get(), MPFR_RNDN);
    if (mpfr_cmp_ui(sum.get(), 4) >= 0 || steps >= limit) return steps;
  }
}

// lo + i (hi - lo) / (pixels - 1), or hi - i (hi - lo) / (pixels - 1) counting down.
BigFloat at_pixel(const BigFloat& lo, const BigFloat& hi, int i, int pixels, bool down, long bits) {
  BigFloat c(bits);
  if (pixels > 1) {
    mpfr_sub(c.get(), hi.get(), lo.get(), MPFR_RNDN);
    mpfr_div_si(c.get(), c.get(), pixels - 1, MPFR_RNDN);
    mpfr_mul_si(c.get(), c.get(), i, MPFR_RNDN);
  } else {
    mpfr_set_zero(c.get(), 1);
  }
  if (down) mpfr_sub(c.get(), hi.get(), c.get(), MPFR_RNDN);
  else mpfr_add(c.get(), lo.get(), c.get(), MPFR_RNDN);
  return c;
}

}  // namespace

std::vector<int> brute_force_steps(const deep::View& v, int width, int height, int limit, long bits) {
  std::vector<int> steps(static_cast<size_t>(width) * height);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int p; (p = next.fetch_add(1)) < height;) {
      const BigFloat cy = at_pixel(v.y1, v.y2, p, height, true, bits);
      for (int k = 0; k < width; ++k)
        steps[static_cast<size_t>(p) * width + k] =
            steps_at(at_pixel(v.x1, v.x2, k, width, false, bits), cy, limit, bits);
    }
  };
  const int threads = std::max(1, std::min(height, usable_processors()));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return steps;
}
