#include "deep_zoom_path.h"

namespace zoom_path {

using deep::BigFloat;

DeepPath::Axis DeepPath::axis(const BigFloat& lo0, const BigFloat& hi0, const BigFloat& lo1,
                              const BigFloat& hi1) const {
  Axis a{BigFloat(bits_), BigFloat(bits_), BigFloat(bits_), BigFloat(bits_)};
  BigFloat extent1(bits_);
  mpfr_sub(a.extent0.get(), hi0.get(), lo0.get(), MPFR_RNDN);
  mpfr_sub(extent1.get(), hi1.get(), lo1.get(), MPFR_RNDN);
  mpfr_add(a.centre0.get(), lo0.get(), hi0.get(), MPFR_RNDN);
  mpfr_div_2ui(a.centre0.get(), a.centre0.get(), 1, MPFR_RNDN);
  mpfr_add(a.centre1.get(), lo1.get(), hi1.get(), MPFR_RNDN);
  mpfr_div_2ui(a.centre1.get(), a.centre1.get(), 1, MPFR_RNDN);
  mpfr_div(a.log_ratio.get(), extent1.get(), a.extent0.get(), MPFR_RNDN);
  mpfr_log(a.log_ratio.get(), a.log_ratio.get(), MPFR_RNDN);
  return a;
}

// As zoom_path's Axis::at: centre(t) = centre0 + (centre1 - centre0) g(t) with
// g(t) = (r^t - 1) / (r - 1), past the middle taken from the far end.
void DeepPath::at(const Axis& a, const BigFloat& t, BigFloat& lo, BigFloat& hi) const {
  BigFloat extent(bits_), centre(bits_), shift(bits_), u(bits_), w(bits_);
  mpfr_mul(u.get(), t.get(), a.log_ratio.get(), MPFR_RNDN);
  mpfr_exp(extent.get(), u.get(), MPFR_RNDN);
  mpfr_mul(extent.get(), extent.get(), a.extent0.get(), MPFR_RNDN);
  mpfr_sub(shift.get(), a.centre1.get(), a.centre0.get(), MPFR_RNDN);
  const bool first_half = mpfr_cmp_d(t.get(), 0.5) <= 0;
  BigFloat one_minus_t(bits_);
  mpfr_ui_sub(one_minus_t.get(), 1, t.get(), MPFR_RNDN);
  if (mpfr_zero_p(a.log_ratio.get())) {
    mpfr_set(u.get(), first_half ? t.get() : one_minus_t.get(), MPFR_RNDN);
  } else if (first_half) {
    mpfr_expm1(u.get(), u.get(), MPFR_RNDN);
    mpfr_expm1(w.get(), a.log_ratio.get(), MPFR_RNDN);
    mpfr_div(u.get(), u.get(), w.get(), MPFR_RNDN);
  } else {
    // 1 - g(t) = r^t (r^(1 - t) - 1) / (r - 1)
    mpfr_exp(u.get(), u.get(), MPFR_RNDN);
    mpfr_mul(w.get(), one_minus_t.get(), a.log_ratio.get(), MPFR_RNDN);
    mpfr_expm1(w.get(), w.get(), MPFR_RNDN);
    mpfr_mul(u.get(), u.get(), w.get(), MPFR_RNDN);
    mpfr_expm1(w.get(), a.log_ratio.get(), MPFR_RNDN);
    mpfr_div(u.get(), u.get(), w.get(), MPFR_RNDN);
  }
  mpfr_mul(shift.get(), shift.get(), u.get(), MPFR_RNDN);
  if (first_half) mpfr_add(centre.get(), a.centre0.get(), shift.get(), MPFR_RNDN);
  else mpfr_sub(centre.get(), a.centre1.get(), shift.get(), MPFR_RNDN);
  mpfr_div_2ui(extent.get(), extent.get(), 1, MPFR_RNDN);
  lo = BigFloat(bits_);
  hi = BigFloat(bits_);
  mpfr_sub(lo.get(), centre.get(), extent.get(), MPFR_RNDN);
  mpfr_add(hi.get(), centre.get(), extent.get(), MPFR_RNDN);
}

DeepPath::DeepPath(const deep::View& from, const deep::View& to, int frames, long bits)
    : from_(from),
      to_(to),
      frames_(frames),
      bits_(bits),
      x_(axis(from.x1, from.x2, to.x1, to.x2)),
      y_(axis(from.y1, from.y2, to.y1, to.y2)) {}

deep::View DeepPath::at(int frame) const {
  if (frame <= 0) return from_;
  if (frame >= frames_ - 1) return to_;
  BigFloat t(bits_);
  mpfr_set_si(t.get(), frame, MPFR_RNDN);
  mpfr_div_si(t.get(), t.get(), frames_ - 1, MPFR_RNDN);
  deep::View v;
  at(x_, t, v.x1, v.x2);
  at(y_, t, v.y1, v.y2);
  return v;
}

}  // namespace zoom_path
