#include "deep_renderer.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "column_pool.h"
#include "kernels.h"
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
    : Renderer(v, width, height, limit,
               shared_reference(midpoint(v.x1, v.x2, picture_bits(v, width, height)),
                                midpoint(v.y1, v.y2, picture_bits(v, width, height)), limit),
               approximate) {}

Renderer::Renderer(const View& v, int width, int height, int limit, std::shared_ptr<const SharedReference> reference,
                   bool approximate)
    : width_(width),
      height_(height),
      limit_(limit),
      reference_(std::move(reference)),
      double_deltas_(finest_step_exponent(v, width, height) >= kDoubleStepExponent) {
  const long bits = picture_bits(v, width, height);
  const BigFloat &cx = reference_->cx, &cy = reference_->cy;
  column_dc_ = offsets(v.x1.at(bits), pixel_step(v.x1, v.x2, width, bits), false, cx, width, bits);
  row_dc_ = offsets(v.y2.at(bits), pixel_step(v.y1, v.y2, height, bits), true, cy, height, bits);
  // The farthest pixel from the reference is a corner.
  auto larger = [](const FloatExp& a, const FloatExp& b) { return smaller(a, b) ? b : a; };
  const FloatExp far_x = larger(column_dc_.front(), column_dc_.back());
  const FloatExp far_y = larger(row_dc_.front(), row_dc_.back());
  const FloatExp far = sqrt(far_x * far_x + far_y * far_y);
  // A dc past a double's digits goes to the kernels scaled to about 1.
  if (far.m != 0 && far.e <= kDoubleOffsetExponent) dc_scale_ = far.e;
  if (approximate) table_ = std::make_unique<BilinearTable>(reference_->orbit, far, !double_deltas_, dc_scale_);
}

template <class At>
void Renderer::advance(int count, At at, int stop, PerturbPixel* state, int* steps, long& iterations) const {
  const Reference r{reference_->orbit, table_.get(), limit_, dc_scale_};
  const PerturbReference lanes = r.lanes();
  thread_local std::vector<PerturbPixel> pixels, again;
  thread_local std::vector<int> index, again_index, found;
  pixels.clear();
  index.clear();
  // Where a pixel is (a new one, or one a kernel gave back) in the exact deltas; whether it is
  // for a kernel.
  auto exact = [&](int i, PerturbPixel& from) {
    const auto [k, p] = at(i);
    return !perturbed_deep(r, column_dc_[k], row_dc_[p], iterations, steps[i], from);
  };
  for (int i = 0; i < count; ++i) {
    if (steps[i] >= 0) continue;
    if (steps[i] == kNotStarted) {
      const auto [k, p] = at(i);
      state[i] = double_deltas_ ? PerturbPixel{column_dc_[k].to_double(), row_dc_[p].to_double()} : PerturbPixel{};
      if (!double_deltas_ && !exact(i, state[i])) continue;
    }
    pixels.push_back(state[i]);
    index.push_back(i);
  }
  while (!pixels.empty()) {
    found.resize(pixels.size());
    mandel_kernel_in_use().perturb(lanes, pixels.data(), static_cast<int>(pixels.size()), stop, found.data(),
                                   iterations);
    again.clear();
    again_index.clear();
    for (size_t j = 0; j < index.size(); ++j) {
      const int i = index[j];
      if (found[j] == kBackToExact) {
        if (exact(i, pixels[j])) again.push_back(pixels[j]), again_index.push_back(i);
        continue;
      }
      steps[i] = found[j];
      if (found[j] == kGoingOn) state[i] = pixels[j];
    }
    std::swap(pixels, again);
    std::swap(index, again_index);
  }
}

void Renderer::row_steps(int p, int left, int columns, int* steps, long& iterations) const {
  thread_local std::vector<PerturbPixel> state;
  state.resize(columns);
  std::fill(steps, steps + columns, kNotStarted);
  advance(columns, [&](int i) { return std::make_pair(left + i, p); }, limit_, state.data(), steps, iterations);
}

void Renderer::column_pass(int k, int stop, PerturbPixel* state, int* steps, long& iterations) const {
  advance(height_, [&](int i) { return std::make_pair(k, i); }, stop, state, steps, iterations);
}

int Renderer::steps(int k, int p) const {
  long iterations = 0;
  int s = 0;
  row_steps(p, k, 1, &s, iterations);
  return s;
}

void Renderer::compute_rows(int top, int rows, const uint8_t* entry_of_steps, uint8_t* entries,
                            size_t stride) const {
  compute_rect(top, rows, 0, width_, entry_of_steps, entries, stride);
}

void Renderer::compute_rect(int top, int rows, int left, int columns, const uint8_t* entry_of_steps,
                            uint8_t* entries, size_t stride) const {
  // A row a task: a row's pixels cost alike, and no two threads write a row.
  struct Rows {
    const Renderer* r;
    int top, left, columns;
    const uint8_t* entry_of_steps;
    uint8_t* entries;
    size_t stride;
  } job{this, top, left, columns, entry_of_steps, entries, stride};
  column_pool::run_each(rows, {[](void* context, int i) {
                                 const Rows& j = *static_cast<const Rows*>(context);
                                 j.r->compute_row(j.top + i, j.left, j.columns, j.entry_of_steps,
                                                  j.entries + static_cast<size_t>(i) * j.stride);
                               },
                               &job});
}

void Renderer::compute_row(int p, int left, int columns, const uint8_t* entry_of_steps, uint8_t* row) const {
  thread_local std::vector<int> found;
  found.resize(columns);
  long needed = 0, computed = 0;
  row_steps(p, left, columns, found.data(), computed);
  for (int k = 0; k < columns; ++k) {
    const int s = found[k];
    needed += s;
    row[k] = s < limit_ ? entry_of_steps[s] : 0;
  }
  needed_ += needed;
  computed_ += computed;
}

}  // namespace deep
