#include "deep_view.h"

#include <algorithm>

namespace deep {

BigFloat pixel_step(const BigFloat& lo, const BigFloat& hi, int pixels, long bits) {
  BigFloat step(bits);
  if (pixels <= 1) {
    mpfr_set_zero(step.get(), 1);
    return step;
  }
  mpfr_sub(step.get(), hi.get(), lo.get(), MPFR_RNDN);
  mpfr_div_si(step.get(), step.get(), pixels - 1, MPFR_RNDN);
  return step;
}

long finest_step_exponent(const View& v, int width, int height) {
  constexpr long kSizeBits = 64;
  long finest = mpfr_get_emax();
  if (width > 1) finest = std::min<long>(finest, mpfr_get_exp(pixel_step(v.x1, v.x2, width, kSizeBits).get()));
  if (height > 1) finest = std::min<long>(finest, mpfr_get_exp(pixel_step(v.y1, v.y2, height, kSizeBits).get()));
  return finest;
}

namespace {

long largest_edge_exponent(const View& v) {
  long largest = 1;
  for (const BigFloat* e : {&v.x1, &v.y1, &v.x2, &v.y2})
    if (!mpfr_zero_p(e->get())) largest = std::max<long>(largest, mpfr_get_exp(e->get()));
  return largest;
}

}  // namespace

long picture_bits(const View& v, int width, int height) {
  long bits = 53;
  if (width > 1 || height > 1)
    bits = std::max(bits, largest_edge_exponent(v) - finest_step_exponent(v, width, height));
  return bits + 96;
}

bool renderable(const View& v, int width, int height) {
  return finest_step_exponent(v, width, height) >= kFinestStepExponent;
}

}  // namespace deep
