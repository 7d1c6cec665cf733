#include "view_geometry.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

bool four_by_three(int width, int height) { return static_cast<long>(width) * 3 == static_cast<long>(height) * 4; }

}  // namespace

deep::View exact_deep_view(const ValoresFractal& v) {
  deep::View d;
  mpfr_set_d(d.x1.get(), v.x1, MPFR_RNDN);
  mpfr_set_d(d.y1.get(), v.y1, MPFR_RNDN);
  mpfr_set_d(d.x2.get(), v.x2, MPFR_RNDN);
  mpfr_set_d(d.y2.get(), v.y2, MPFR_RNDN);
  return d;
}

void square_pixels(InputView& view, int width, int height) {
  if (four_by_three(width, height) || width < 2 || height < 2) return;
  constexpr double kEven = 1.0 / (1 << 30);
  if (!view.deep) {
    ValoresFractal& v = view.v;
    const double across = (v.x2 - v.x1) / (width - 1), down = (v.y2 - v.y1) / (height - 1);
    if (std::fabs(across - down) <= kEven * std::max(across, down)) return;
    // The side of the larger step keeps its edges; the other is widened to that step.
    if (across > down) {
      const double centre = v.y1 / 2 + v.y2 / 2, half = across * (height - 1) / 2;
      v.y1 = centre - half, v.y2 = centre + half;
    } else {
      const double centre = v.x1 / 2 + v.x2 / 2, half = down * (width - 1) / 2;
      v.x1 = centre - half, v.x2 = centre + half;
    }
    return;
  }
  // The same in high precision, at the bits that place the widened picture's every pixel.
  auto d = std::make_shared<deep::View>(*view.deep);
  const long bits = deep::picture_bits(*d, width, height) + 64;
  deep::BigFloat across(bits), down(bits), ratio(53);
  mpfr_sub(across.get(), d->x2.get(), d->x1.get(), MPFR_RNDN);
  mpfr_div_si(across.get(), across.get(), width - 1, MPFR_RNDN);
  mpfr_sub(down.get(), d->y2.get(), d->y1.get(), MPFR_RNDN);
  mpfr_div_si(down.get(), down.get(), height - 1, MPFR_RNDN);
  const bool wider = mpfr_cmp(across.get(), down.get()) > 0;
  mpfr_div(ratio.get(), wider ? down.get() : across.get(), wider ? across.get() : down.get(), MPFR_RNDN);
  if (1 - ratio.to_double() <= kEven) return;
  deep::BigFloat& lo = wider ? d->y1 : d->x1;
  deep::BigFloat& hi = wider ? d->y2 : d->x2;
  deep::BigFloat centre(bits), half(bits);
  mpfr_add(centre.get(), lo.get(), hi.get(), MPFR_RNDN);
  mpfr_div_2ui(centre.get(), centre.get(), 1, MPFR_RNDN);
  mpfr_mul_si(half.get(), wider ? across.get() : down.get(), (wider ? height : width) - 1, MPFR_RNDN);
  mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
  lo = deep::BigFloat(bits);
  hi = deep::BigFloat(bits);
  mpfr_sub(lo.get(), centre.get(), half.get(), MPFR_RNDN);
  mpfr_add(hi.get(), centre.get(), half.get(), MPFR_RNDN);
  view.v.x1 = d->x1.to_double(), view.v.y1 = d->y1.to_double();
  view.v.x2 = d->x2.to_double(), view.v.y2 = d->y2.to_double();
  view.deep = d;
}

void prepare_to_draw(InputView& view, bool stretch, int width, int height) {
  if (!stretch) square_pixels(view, width, height);
  if (view.deep) view.deep = std::make_shared<deep::View>(deep::decimal_view(*view.deep));
}

InputView view_to_draw(const std::string& path, bool deep, bool stretch, int width, int height, bool& redrawn_deep) {
  InputView view = input_view(path, deep);
  prepare_to_draw(view, stretch, width, height);
  const ValoresFractal& v = view.v;
  redrawn_deep = !view.deep && !deep::doubles_resolve(v.x1, v.y1, v.x2, v.y2, width, height);
  if (redrawn_deep) {
    view = input_view(path, true);
    prepare_to_draw(view, stretch, width, height);
  }
  return view;
}
