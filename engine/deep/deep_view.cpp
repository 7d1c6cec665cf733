#include "deep_view.h"

#include <algorithm>
#include <cmath>

namespace deep {

bool doubles_resolve(double x1, double y1, double x2, double y2, int width, int height) {
  auto axis_resolved = [](double lo, double hi, int points) {
    const double edge = std::max(std::fabs(lo), std::fabs(hi));
    const double spacing = std::nextafter(edge, INFINITY) - edge;
    return (hi - lo) / (points - 1) >= spacing;
  };
  return axis_resolved(x1, x2, width) && axis_resolved(y1, y2, height);
}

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

bool parse_view(const std::string (&edges)[4], View& view) {
  int digits = 1;
  for (const std::string& e : edges) digits = std::max(digits, significant_digits(e));
  BigFloat* const values[4] = {&view.x1, &view.y1, &view.x2, &view.y2};
  for (int i = 0; i < 4; ++i)
    if (!parse_decimal(edges[i], decimal_bits(digits), *values[i])) return false;
  return true;
}

View decimal_view(const View& v) {
  const std::string edges[4] = {decimal_text(v.x1), decimal_text(v.y1), decimal_text(v.x2), decimal_text(v.y2)};
  View read;
  parse_view(edges, read);
  return read;
}

}  // namespace deep
