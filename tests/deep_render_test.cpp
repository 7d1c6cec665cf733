// The perturbation renderer against an MPFR brute force on small views at several depths:
// views a little off Misiurewicz points (found by Newton's method in MPFR), where the
// boundary's structure repeats at every depth and escape counts vary from pixel to pixel, and
// a minibrot with its interior, where the centre's orbit never escapes and pixels near the
// set need rebasing to stay exact.
//
// The normal suite draws a fixed set of views. For a longer hunt:
//   CARDIOLUX_DEEP_CASES=N    draws N views, cases S .. S + N - 1 (each picks a point and a depth
//                             of 1e-20 .. 1e-1000, or a minibrot of period 20 .. 250);
//   CARDIOLUX_DEEP_SEED=S     the first case (1 when unset);
//   CARDIOLUX_DEEP_SIZE=WxH   their size (48x36 when unset).
// Each prints its agreement; the brute force there also runs at twice its precision, which
// must change no pixel.
//
// Apart from the brute force: every kernel of the table against the plain perturbation step,
// and the reference orbit of a point drawn into a cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deep_renderer.h"
#include "kernels.h"
#include "reference_orbit.h"
#include "mpfr_brute_force.h"

namespace {

using deep::BigFloat;

// Bits of the brute force: those the renderer places its pixels with (picture_bits), which
// TheBruteForceNeedsNoMoreBits and the hunt check by doubling them.
long brute_force_bits(const deep::View& v, int width, int height) {
  return deep::picture_bits(v, width, height);
}

// A view of height 10^-depth near a point of the boundary, or one of a minibrot.
struct Case {
  const char* name;
  double guess_x, guess_y;  // a Misiurewicz point: z(preperiod + period) = z(preperiod)
  int preperiod, period;
  int depth;          // the view's height is 10^-depth; its centre a third of it off the point
  int limit;
  bool minibrot = false;  // a nucleus instead, z(period) = 0 (preperiod 0), and the view
                          // at the minibrot's size, zoomed onto from a height of 10^-depth
  double guess_offset = 0;  // added to guess_x in high precision
};

deep::View view_around(const BigFloat& cx, const BigFloat& cy, const BigFloat& height) {
  const long bits = cx.bits();
  BigFloat half_h(bits), half_w(bits);
  mpfr_div_2ui(half_h.get(), height.get(), 1, MPFR_RNDN);
  mpfr_mul_ui(half_w.get(), height.get(), 2, MPFR_RNDN);
  mpfr_div_ui(half_w.get(), half_w.get(), 3, MPFR_RNDN);
  deep::View v{BigFloat(bits), BigFloat(bits), BigFloat(bits), BigFloat(bits)};
  mpfr_sub(v.x1.get(), cx.get(), half_w.get(), MPFR_RNDN);
  mpfr_add(v.x2.get(), cx.get(), half_w.get(), MPFR_RNDN);
  mpfr_sub(v.y1.get(), cy.get(), half_h.get(), MPFR_RNDN);
  mpfr_add(v.y2.get(), cy.get(), half_h.get(), MPFR_RNDN);
  return v;
}

struct Complex {
  BigFloat x, y;
  explicit Complex(long bits) : x(bits), y(bits) {}
};

// a = a * b + add (add may be a or b's part only when it is a plain number)
void mul_add(Complex& a, const Complex& b, const Complex* add, long bits) {
  BigFloat t(bits), u(bits), re(bits);
  mpfr_mul(t.get(), a.x.get(), b.x.get(), MPFR_RNDN);
  mpfr_mul(u.get(), a.y.get(), b.y.get(), MPFR_RNDN);
  mpfr_sub(re.get(), t.get(), u.get(), MPFR_RNDN);
  mpfr_mul(t.get(), a.x.get(), b.y.get(), MPFR_RNDN);
  mpfr_mul(u.get(), a.y.get(), b.x.get(), MPFR_RNDN);
  mpfr_add(a.y.get(), t.get(), u.get(), MPFR_RNDN);
  mpfr_set(a.x.get(), re.get(), MPFR_RNDN);
  if (add) {
    mpfr_add(a.x.get(), a.x.get(), add->x.get(), MPFR_RNDN);
    mpfr_add(a.y.get(), a.y.get(), add->y.get(), MPFR_RNDN);
  }
}

// The Misiurewicz point near the guess, by Newton's method on z(k + p) - z(k) as a function of c.
Complex misiurewicz_point(const Case& m, long bits) {
  Complex c(bits);
  mpfr_set_d(c.x.get(), m.guess_x, MPFR_RNDN);
  mpfr_add_d(c.x.get(), c.x.get(), m.guess_offset, MPFR_RNDN);
  mpfr_set_d(c.y.get(), m.guess_y, MPFR_RNDN);
  for (int round = 0; round < 12 + bits / 16; ++round) {
    Complex z(bits), dz(bits), zk(bits), dzk(bits), two_z(bits), one(bits);
    mpfr_set_ui(one.x.get(), 1, MPFR_RNDN);
    for (int n = 1; n <= m.preperiod + m.period; ++n) {
      // dz' = 2 z dz + 1, z' = z z + c
      mpfr_mul_2ui(two_z.x.get(), z.x.get(), 1, MPFR_RNDN);
      mpfr_mul_2ui(two_z.y.get(), z.y.get(), 1, MPFR_RNDN);
      mul_add(dz, two_z, &one, bits);
      Complex zz = z;
      mul_add(z, zz, &c, bits);
      if (n == m.preperiod) {
        zk = z;
        dzk = dz;
      }
    }
    BigFloat fx(bits), fy(bits), gx(bits), gy(bits), norm(bits), t(bits), u(bits);
    mpfr_sub(fx.get(), z.x.get(), zk.x.get(), MPFR_RNDN);
    mpfr_sub(fy.get(), z.y.get(), zk.y.get(), MPFR_RNDN);
    mpfr_sub(gx.get(), dz.x.get(), dzk.x.get(), MPFR_RNDN);
    mpfr_sub(gy.get(), dz.y.get(), dzk.y.get(), MPFR_RNDN);
    mpfr_sqr(norm.get(), gx.get(), MPFR_RNDN);
    mpfr_sqr(t.get(), gy.get(), MPFR_RNDN);
    mpfr_add(norm.get(), norm.get(), t.get(), MPFR_RNDN);
    // c -= f / g = f conj(g) / |g|^2
    mpfr_mul(t.get(), fx.get(), gx.get(), MPFR_RNDN);
    mpfr_mul(u.get(), fy.get(), gy.get(), MPFR_RNDN);
    mpfr_add(t.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_div(t.get(), t.get(), norm.get(), MPFR_RNDN);
    mpfr_sub(c.x.get(), c.x.get(), t.get(), MPFR_RNDN);
    mpfr_mul(t.get(), fy.get(), gx.get(), MPFR_RNDN);
    mpfr_mul(u.get(), fx.get(), gy.get(), MPFR_RNDN);
    mpfr_sub(t.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_div(t.get(), t.get(), norm.get(), MPFR_RNDN);
    mpfr_sub(c.y.get(), c.y.get(), t.get(), MPFR_RNDN);
  }
  return c;
}

// Four times closer each level onto a minibrot's nucleus (its centre) until the set fills a
// tenth of a small picture.
deep::View zoom_onto_minibrot(const Case& m) {
  constexpr int kW = 16, kH = 12, kZoom = 4;
  const long bits = static_cast<long>(m.period * 4 * 3.33) + 160;
  const Complex nucleus = misiurewicz_point(m, bits);
  BigFloat height(bits);
  mpfr_set_str(height.get(), ("1e-" + std::to_string(m.depth)).c_str(), 10, MPFR_RNDN);
  for (;;) {
    const deep::View v = view_around(nucleus.x, nucleus.y, height);
    const deep::Renderer r(v, kW, kH, m.limit);
    int inside = 0;
    for (int p = 0; p < kH; ++p)
      for (int k = 0; k < kW; ++k) inside += r.steps(k, p) >= m.limit;
    if (inside * 10 >= kW * kH || !deep::renderable(v, 4 * kW, 4 * kH)) return v;
    mpfr_div_ui(height.get(), height.get(), kZoom, MPFR_RNDN);
  }
}

deep::View view_of(const Case& m) {
  if (m.minibrot) return zoom_onto_minibrot(m);
  const long bits = static_cast<long>(m.depth * 3.33) + 160;
  const Complex point = misiurewicz_point(m, bits);
  BigFloat height(bits), off(bits);
  mpfr_set_str(height.get(), ("1e-" + std::to_string(m.depth)).c_str(), 10, MPFR_RNDN);
  mpfr_div_ui(off.get(), height.get(), 3, MPFR_RNDN);
  Complex centre = point;
  mpfr_add(centre.x.get(), centre.x.get(), off.get(), MPFR_RNDN);
  mpfr_sub(centre.y.get(), centre.y.get(), off.get(), MPFR_RNDN);
  return view_around(centre.x, centre.y, height);
}

struct Agreement {
  int same = 0, pixels = 0, distinct = 0, inside = 0;
  double share() const { return static_cast<double>(same) / pixels; }
};

Agreement compare(const deep::View& v, int width, int height, int limit, const std::vector<int>& want,
                  bool approximate) {
  const deep::Renderer r(v, width, height, limit, approximate);
  Agreement a;
  a.pixels = width * height;
  std::vector<int> seen;
  for (int p = 0; p < height; ++p)
    for (int k = 0; k < width; ++k) {
      const int w = want[static_cast<size_t>(p) * width + k];
      a.same += r.steps(k, p) == w;
      a.inside += w >= limit;
      seen.push_back(w);
    }
  std::sort(seen.begin(), seen.end());
  a.distinct = static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
  return a;
}

void expect_agreement(const Case& d, int width, int height, bool double_bits) {
  SCOPED_TRACE(d.name);
  const deep::View v = view_of(d);
  ASSERT_TRUE(deep::renderable(v, width, height));
  const long bits = brute_force_bits(v, width, height);
  const std::vector<int> want = brute_force_steps(v, width, height, d.limit, bits);
  for (const bool approximate : {false, true}) {
    const Agreement a = compare(v, width, height, d.limit, want, approximate);
    BigFloat view_height(53);
    mpfr_sub(view_height.get(), v.y2.get(), v.y1.get(), MPFR_RNDN);
    mpfr_printf("%s (height %.3Rg, limit %d, %dx%d, %ld bits%s): %d of %d pixels agree (%.3f %%), "
                "%d counts, %d inside\n",
                d.name, view_height.get(), d.limit, width, height, bits,
                approximate ? ", approximated" : "", a.same, a.pixels, 100 * a.share(), a.distinct,
                a.inside);
    EXPECT_GE(a.share(), 0.999) << (approximate ? "approximated" : "every step");
  }
  const Agreement a = compare(v, width, height, d.limit, want, true);
  // A view of one colour would prove nothing.
  EXPECT_GE(a.distinct, 8);
  if (d.minibrot) {
    EXPECT_GT(a.inside, 0);
  }
  if (double_bits) {
    EXPECT_TRUE(want == brute_force_steps(v, width, height, d.limit, 2 * bits))
        << "the brute force's precision is not enough";
  }
}

// Misiurewicz points: the boundary's structure repeats around them at every depth.
const Case kPoints[] = {
    {"spiral", -0.10109636, 0.95628651, 4, 1, 0, 0},
    {"dendrite at i", 0, 1, 2, 2, 0, 0},
    {"antenna", -1.5436890126920764, 0, 3, 1, 0, 0},
};

Case at_depth(const Case& point, int depth, int limit) {
  Case c = point;
  c.depth = depth;
  c.limit = limit;
  return c;
}

TEST(DeepRender, AgreesWithAnMpfrBruteForceAtEveryDepth) {
  const Case views[] = {
      at_depth(kPoints[0], 20, 3000),  at_depth(kPoints[0], 60, 3000),
      at_depth(kPoints[1], 150, 3000), at_depth(kPoints[2], 300, 5000),
      at_depth(kPoints[0], 300, 5000), {"minibrot", -1.99999999, 0, 0, 30, 3, 20000, true},
      // Period 250 by the antenna's tip, about 1e-297 wide: its orbit stays within 1e-149 of
      // the escape for steps on end, below a double's rounding of 4.
      {"minibrot at the tip", -2, 0, 0, 250, 292, 3000, true, 3 * 0x1p-498},
  };
  for (const Case& d : views) expect_agreement(d, 48, 36, false);
}

// Period 270 by the tip, about 1e-325 wide: rebased by its nucleus, a pixel's delta is small
// again and its dc, below a double's range, moves it.
const Case kMinibrotBelowDoubles = {"minibrot at the tip, its dc below doubles", -2, 0, 0, 270, 318, 3000, true,
                                    3 * 0x1p-538};

TEST(DeepRender, AgreesPastWhatADoubleDeltaHolds) {
  const Case views[] = {at_depth(kPoints[1], 320, 5000), at_depth(kPoints[2], 1000, 8000), kMinibrotBelowDoubles};
  for (const Case& d : views) expect_agreement(d, 32, 24, false);
}

TEST(DeepRender, TheBruteForceNeedsNoMoreBits) {
  expect_agreement(at_depth(kPoints[1], 60, 3000), 32, 24, true);
}

// Views where every way a pixel goes is taken: deltas below a double's range (and back to them
// from a kernel), rebasing, blocks, a repeating orbit and pixels that come back to where they
// were; drawn at once and in passes that stop and go on.
TEST(DeepRender, EveryKernelTakesThePlainSteps) {
  constexpr int kW = 37, kH = 21;  // rows that fill no kernel's lanes evenly
  const Case views[] = {at_depth(kPoints[2], 1000, 8000), at_depth(kPoints[1], 150, 3000),
                        {"minibrot", -1.99999999, 0, 0, 30, 3, 20000, true}, kMinibrotBelowDoubles};
  for (const Case& d : views) {
    SCOPED_TRACE(d.name);
    const deep::Renderer r(view_of(d), kW, kH, d.limit);
    std::vector<int> plain(kW * kH);
    long plain_iterations = 0;
    mandel_set_kernel(mandel_kernel_named("scalar"));
    for (int p = 0; p < kH; ++p) r.row_steps(p, 0, kW, &plain[static_cast<size_t>(p) * kW], plain_iterations);
    for (const MandelKernelEntry* kernel : mandel_kernels_available()) {
      mandel_set_kernel(kernel);
      std::vector<int> steps(kW * kH);
      long iterations = 0;
      for (int p = 0; p < kH; ++p) r.row_steps(p, 0, kW, &steps[static_cast<size_t>(p) * kW], iterations);
      EXPECT_EQ(steps, plain) << kernel->name;
      EXPECT_EQ(iterations, plain_iterations) << kernel->name;
      // Column by column in passes at 64, 128, ... as the explorer draws: the same steps.
      std::vector<int> passed(kW * kH, deep::Renderer::kNotStarted);
      std::vector<PerturbPixel> state(kW * kH, PerturbPixel{0, 0});
      for (int stop = 64;; stop = std::min(stop + 64, d.limit)) {
        for (int k = 0; k < kW; ++k)
          r.column_pass(k, stop, &state[static_cast<size_t>(k) * kH], &passed[static_cast<size_t>(k) * kH], iterations);
        if (stop == d.limit) break;
      }
      for (int p = 0; p < kH; ++p)
        for (int k = 0; k < kW; ++k)
          EXPECT_EQ(passed[static_cast<size_t>(k) * kH + p], plain[static_cast<size_t>(p) * kW + k])
              << kernel->name << " in passes, pixel " << k << ", " << p;
    }
  }
  mandel_set_kernel(nullptr);
}

TEST(DeepRender, AnOrbitDrawnIntoACycleIsKeptForOnePeriod) {
  const long bits = 200;
  BigFloat x(bits), y(bits);
  // Inside the bulb of period 2, and at its nucleus, where the orbit is -1, 0, -1, ... exactly.
  for (const double cy : {0.05, 0.0}) {
    mpfr_set_si(x.get(), -1, MPFR_RNDN);
    mpfr_set_d(y.get(), cy, MPFR_RNDN);
    const deep::ReferenceOrbit orbit = deep::reference_orbit(x, y, 100000);
    ASSERT_GE(orbit.repeat_from, 0) << cy;
    EXPECT_LT(orbit.last(), 2000) << cy;
    EXPECT_EQ((orbit.last() - orbit.repeat_from) % 2, 0) << cy;
    EXPECT_EQ(orbit.x[orbit.last()], orbit.x[orbit.repeat_from]) << cy;
    EXPECT_EQ(orbit.y[orbit.last()], orbit.y[orbit.repeat_from]) << cy;
  }
  // Outside the set the orbit runs to its escape.
  mpfr_set_d(x.get(), 0.3, MPFR_RNDN);
  mpfr_set_zero(y.get(), 1);
  const deep::ReferenceOrbit escaping = deep::reference_orbit(x, y, 100000);
  EXPECT_EQ(escaping.repeat_from, -1);
  EXPECT_GE(escaping.x.back() * escaping.x.back() + escaping.y.back() * escaping.y.back(), 3.9);
}

TEST(DeepRender, LongHunt) {
  const char* cases = std::getenv("CARDIOLUX_DEEP_CASES");
  if (!cases) GTEST_SKIP() << "set CARDIOLUX_DEEP_CASES for a long hunt";
  const char* seed = std::getenv("CARDIOLUX_DEEP_SEED");
  const char* size = std::getenv("CARDIOLUX_DEEP_SIZE");
  int width = 48, height = 36;
  if (size) {
    ASSERT_EQ(std::sscanf(size, "%dx%d", &width, &height), 2);
  }
  const unsigned first = seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1;
  const int depths[] = {20, 60, 150, 300, 1000};
  for (unsigned s = first; s < first + std::strtoul(cases, nullptr, 10); ++s) {
    SCOPED_TRACE("CARDIOLUX_DEEP_SEED=" + std::to_string(s));
    const int depth = depths[(s + s / 5) % 5];
    if (s % 5 == 0) {
      // Minibrots by the antenna's tip, about 16^-period wide, -2 + 3 4^(1 - period) a guess.
      const int periods[] = {20, 60, 120, 250};
      const int period = periods[(s / 5) % 4];
      const Case tip{"minibrot at the tip", -2, 0, 0, period, std::max(3, period * 6 / 5 - 6), 20000, true,
                     std::ldexp(3.0, -2 * (period - 1))};
      expect_agreement(tip, width, height, true);
    } else {
      expect_agreement(at_depth(kPoints[s % 3], depth, 1000 + 20 * depth), width, height, true);
    }
  }
}

}  // namespace
