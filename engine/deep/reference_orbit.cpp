#include "reference_orbit.h"

namespace deep {

ReferenceOrbit reference_orbit(const BigFloat& cx, const BigFloat& cy, int limit) {
  const long bits = cx.bits();
  BigFloat x(bits), y(bits), xx(bits), yy(bits), xy(bits), sum(bits), margin(bits);
  mpfr_set_zero(x.get(), 1);
  mpfr_set_zero(y.get(), 1);
  mpfr_set_zero(xx.get(), 1);
  mpfr_set_zero(yy.get(), 1);
  ReferenceOrbit orbit;
  orbit.x.push_back(0);
  orbit.y.push_back(0);
  orbit.margin.push_back(4);
  // An orbit drawn into a cycle comes back, at its precision, to the very same z: Brent's
  // search, a z kept at each power of two steps and every later one compared with it, finds
  // that at most a few periods after it happens.
  BigFloat kept_x(bits), kept_y(bits);
  mpfr_set_zero(kept_x.get(), 1);
  mpfr_set_zero(kept_y.get(), 1);
  int kept_at = 0;
  // x x and y y of each z serve its margin and then the next step.
  for (int step = 1; step <= limit; ++step) {
    mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
    mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
    mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
    mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
    orbit.x.push_back(x.to_double());
    orbit.y.push_back(y.to_double());
    mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
    mpfr_add(sum.get(), xx.get(), yy.get(), MPFR_RNDN);
    mpfr_ui_sub(margin.get(), 4, sum.get(), MPFR_RNDN);
    orbit.margin.push_back(margin.to_double());
    if (mpfr_cmp_ui(sum.get(), 4) >= 0) break;
    if (mpfr_equal_p(x.get(), kept_x.get()) && mpfr_equal_p(y.get(), kept_y.get())) {
      orbit.repeat_from = kept_at;
      break;
    }
    if ((step & (step - 1)) == 0) {
      mpfr_set(kept_x.get(), x.get(), MPFR_RNDN);
      mpfr_set(kept_y.get(), y.get(), MPFR_RNDN);
      kept_at = step;
    }
  }
  return orbit;
}

std::shared_ptr<const SharedReference> shared_reference(const BigFloat& cx, const BigFloat& cy, int limit) {
  return std::make_shared<const SharedReference>(SharedReference{cx, cy, reference_orbit(cx, cy, limit)});
}

}  // namespace deep
