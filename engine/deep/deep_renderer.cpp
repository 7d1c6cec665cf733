#include "deep_renderer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "column_pool.h"
#include "perturbation.h"

namespace deep {
namespace {

// (lo + i step) - centre for i = 0 .. pixels - 1, each rounded once to 53 bits. Along y the
// rows count down from hi: (hi - i step) - centre.
std::vector<FloatExp> offsets(const BigFloat& start, const BigFloat& step, bool down,
                              const BigFloat& centre, int pixels, long bits) {
  std::vector<FloatExp> out(pixels);
  BigFloat at(bits), offset(bits);
  for (int i = 0; i < pixels; ++i) {
    mpfr_mul_si(at.get(), step.get(), down ? -i : i, MPFR_RNDN);
    mpfr_add(at.get(), at.get(), start.get(), MPFR_RNDN);
    mpfr_sub(offset.get(), at.get(), centre.get(), MPFR_RNDN);
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, offset.get(), MPFR_RNDN);
    out[i] = FloatExp::of(mantissa, exponent);
  }
  return out;
}

BigFloat midpoint(const BigFloat& lo, const BigFloat& hi, long bits) {
  BigFloat m(bits);
  mpfr_add(m.get(), lo.get(), hi.get(), MPFR_RNDN);
  mpfr_div_2ui(m.get(), m.get(), 1, MPFR_RNDN);
  return m;
}

}  // namespace

Renderer::Renderer(const View& v, int width, int height, int limit, bool approximate)
    : width_(width),
      height_(height),
      limit_(limit),
      double_deltas_(finest_step_exponent(v, width, height) >= kDoubleStepExponent) {
  const long bits = picture_bits(v, width, height);
  const BigFloat cx = midpoint(v.x1, v.x2, bits), cy = midpoint(v.y1, v.y2, bits);
  orbit_ = reference_orbit(cx, cy, limit);
  column_dc_ = offsets(v.x1.at(bits), pixel_step(v.x1, v.x2, width, bits), false, cx, width, bits);
  row_dc_ = offsets(v.y2.at(bits), pixel_step(v.y1, v.y2, height, bits), true, cy, height, bits);
  if (!approximate) return;
  // The farthest pixel from the centre is a corner.
  auto larger = [](const FloatExp& a, const FloatExp& b) { return smaller(a, b) ? b : a; };
  const FloatExp far_x = larger(column_dc_.front(), column_dc_.back());
  const FloatExp far_y = larger(row_dc_.front(), row_dc_.back());
  table_ = std::make_unique<BilinearTable>(orbit_, sqrt(far_x * far_x + far_y * far_y));
}

int Renderer::steps(int k, int p, long& iterations) const {
  const Reference r{orbit_, table_.get(), limit_};
  if (double_deltas_) return perturbed_steps(r, column_dc_[k].to_double(), row_dc_[p].to_double(), iterations);
  return perturbed_steps(r, column_dc_[k], row_dc_[p], iterations);
}

int Renderer::steps(int k, int p) const {
  long iterations = 0;
  return steps(k, p, iterations);
}

void Renderer::compute_rows(int top, int rows, const uint8_t* entry_of_steps, uint8_t* entries,
                            size_t stride) const {
  compute_rect(top, rows, 0, width_, entry_of_steps, entries, stride);
}

void Renderer::compute_rect(int top, int rows, int left, int columns, const uint8_t* entry_of_steps,
                            uint8_t* entries, size_t stride) const {
  // Rows handed out one at a time: a row's pixels cost alike, and no two threads write a row.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int r; (r = next.fetch_add(1)) < rows;) {
      uint8_t* row = entries + static_cast<size_t>(r) * stride;
      long needed = 0, computed = 0;
      for (int k = 0; k < columns; ++k) {
        const int s = steps(left + k, top + r, computed);
        needed += s;
        row[k] = s < limit_ ? entry_of_steps[s] : 0;
      }
      needed_ += needed;
      computed_ += computed;
    }
  };
  const int threads = std::max(1, std::min(rows, mandel_threads()));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace deep
