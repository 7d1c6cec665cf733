#include "feature_finder.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace deep {
namespace {

// Complex numbers in MPFR at one precision, with the room their operations need.
struct Complex {
  BigFloat x, y;
  explicit Complex(long bits) : x(bits), y(bits) {}
};

class Arithmetic {
 public:
  explicit Arithmetic(long bits) : bits_(bits), t_(bits), u_(bits), v_(bits) {}
  long bits() const { return bits_; }

  // z = z z + c
  void square_add(Complex& z, const Complex& c) {
    mpfr_mul(t_.get(), z.x.get(), z.y.get(), MPFR_RNDN);
    mpfr_sqr(u_.get(), z.x.get(), MPFR_RNDN);
    mpfr_sqr(v_.get(), z.y.get(), MPFR_RNDN);
    mpfr_sub(z.x.get(), u_.get(), v_.get(), MPFR_RNDN);
    mpfr_add(z.x.get(), z.x.get(), c.x.get(), MPFR_RNDN);
    mpfr_mul_2ui(z.y.get(), t_.get(), 1, MPFR_RNDN);
    mpfr_add(z.y.get(), z.y.get(), c.y.get(), MPFR_RNDN);
  }
  // d = 2 z d + 1 (`plus_one`) or 2 z d
  void derivative(Complex& d, const Complex& z, bool plus_one) {
    mpfr_mul(t_.get(), z.x.get(), d.x.get(), MPFR_RNDN);
    mpfr_mul(u_.get(), z.y.get(), d.y.get(), MPFR_RNDN);
    mpfr_sub(t_.get(), t_.get(), u_.get(), MPFR_RNDN);
    mpfr_mul(u_.get(), z.x.get(), d.y.get(), MPFR_RNDN);
    mpfr_mul(v_.get(), z.y.get(), d.x.get(), MPFR_RNDN);
    mpfr_add(d.y.get(), u_.get(), v_.get(), MPFR_RNDN);
    mpfr_mul_2ui(d.y.get(), d.y.get(), 1, MPFR_RNDN);
    mpfr_mul_2ui(d.x.get(), t_.get(), 1, MPFR_RNDN);
    if (plus_one) mpfr_add_ui(d.x.get(), d.x.get(), 1, MPFR_RNDN);
  }
  // q = a b (q none of them)
  void multiply(Complex& q, const Complex& a, const Complex& b) {
    mpfr_mul(t_.get(), a.x.get(), b.x.get(), MPFR_RNDN);
    mpfr_mul(u_.get(), a.y.get(), b.y.get(), MPFR_RNDN);
    mpfr_sub(q.x.get(), t_.get(), u_.get(), MPFR_RNDN);
    mpfr_mul(t_.get(), a.x.get(), b.y.get(), MPFR_RNDN);
    mpfr_mul(u_.get(), a.y.get(), b.x.get(), MPFR_RNDN);
    mpfr_add(q.y.get(), t_.get(), u_.get(), MPFR_RNDN);
  }
  // q = a / b
  void divide(Complex& q, const Complex& a, const Complex& b) {
    mpfr_sqr(t_.get(), b.x.get(), MPFR_RNDN);
    mpfr_sqr(u_.get(), b.y.get(), MPFR_RNDN);
    mpfr_add(t_.get(), t_.get(), u_.get(), MPFR_RNDN);  // |b|^2
    Complex r(bits_);
    mpfr_mul(u_.get(), a.x.get(), b.x.get(), MPFR_RNDN);
    mpfr_mul(v_.get(), a.y.get(), b.y.get(), MPFR_RNDN);
    mpfr_add(r.x.get(), u_.get(), v_.get(), MPFR_RNDN);
    mpfr_mul(u_.get(), a.y.get(), b.x.get(), MPFR_RNDN);
    mpfr_mul(v_.get(), a.x.get(), b.y.get(), MPFR_RNDN);
    mpfr_sub(r.y.get(), u_.get(), v_.get(), MPFR_RNDN);
    mpfr_div(q.x.get(), r.x.get(), t_.get(), MPFR_RNDN);
    mpfr_div(q.y.get(), r.y.get(), t_.get(), MPFR_RNDN);
  }
  // The exponent of |a| (2^(e-1) <= max(|x|, |y|) < 2^e), very low for 0.
  static long exponent(const Complex& a) {
    long e = std::numeric_limits<long>::min() / 2;  // below every exponent MPFR has, 32-bit longs too
    if (!mpfr_zero_p(a.x.get())) e = std::max(e, static_cast<long>(mpfr_get_exp(a.x.get())));
    if (!mpfr_zero_p(a.y.get())) e = std::max(e, static_cast<long>(mpfr_get_exp(a.y.get())));
    return e;
  }

 private:
  long bits_;
  BigFloat t_, u_, v_;
};

Complex at(const Point& p, long bits) {
  Complex c(bits);
  mpfr_set(c.x.get(), p.x.get(), MPFR_RNDN);
  mpfr_set(c.y.get(), p.y.get(), MPFR_RNDN);
  return c;
}

Point point(const Complex& c) { return {c.x, c.y}; }

bool inside(const Complex& c, const View& v) {
  return mpfr_cmp(c.x.get(), v.x1.get()) >= 0 && mpfr_cmp(c.x.get(), v.x2.get()) <= 0 &&
         mpfr_cmp(c.y.get(), v.y1.get()) >= 0 && mpfr_cmp(c.y.get(), v.y2.get()) <= 0;
}

// Whether the polygon of the points surrounds 0: the edges that cross the positive real axis,
// counted.
bool surrounds_zero(const std::vector<Complex>& polygon, long bits) {
  bool in = false;
  BigFloat dy(bits), dx(bits), cross(bits), t(bits);
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Complex& a = polygon[i];
    const Complex& b = polygon[(i + 1) % polygon.size()];
    if ((mpfr_sgn(a.y.get()) > 0) == (mpfr_sgn(b.y.get()) > 0)) continue;
    // The edge meets y = 0 at x = (a.x (b.y - a.y) - a.y (b.x - a.x)) / (b.y - a.y).
    mpfr_sub(dy.get(), b.y.get(), a.y.get(), MPFR_RNDN);
    mpfr_sub(dx.get(), b.x.get(), a.x.get(), MPFR_RNDN);
    mpfr_mul(cross.get(), a.x.get(), dy.get(), MPFR_RNDN);
    mpfr_mul(t.get(), a.y.get(), dx.get(), MPFR_RNDN);
    mpfr_sub(cross.get(), cross.get(), t.get(), MPFR_RNDN);
    if (mpfr_sgn(cross.get()) * mpfr_sgn(dy.get()) > 0) in = !in;
  }
  return in;
}

// The steps a Newton's method takes at most, and the bits below a number's precision at which
// a step counts as none.
constexpr int kNewtonSteps = 80;
constexpr long kSlackBits = 12;

// Newton's method from `start` with a step `step(c, delta)` (delta = f / f'); false when it does not
// converge or leaves `within`.
template <class Step>
bool newton(const Point& start, const View& within, long bits, Step step, Point& found) {
  Arithmetic a(bits);
  Complex c = at(start, bits), delta(bits);
  for (int n = 0; n < kNewtonSteps; ++n) {
    if (!step(a, c, delta)) return false;
    mpfr_sub(c.x.get(), c.x.get(), delta.x.get(), MPFR_RNDN);
    mpfr_sub(c.y.get(), c.y.get(), delta.y.get(), MPFR_RNDN);
    if (!inside(c, within)) return false;
    const long scale = std::max(Arithmetic::exponent(c), 1L);
    if (Arithmetic::exponent(delta) < scale - bits + kSlackBits) {
      found = point(c);
      return true;
    }
  }
  return false;
}

// The orbit of c and its derivatives by c, steps 0 .. n.
void orbit(Arithmetic& a, const Complex& c, int n, std::vector<Complex>& z, std::vector<Complex>& dz) {
  z.assign(static_cast<size_t>(n) + 1, Complex(a.bits()));
  dz.assign(static_cast<size_t>(n) + 1, Complex(a.bits()));
  for (int i = 1; i <= n; ++i) {
    dz[i] = dz[i - 1];
    a.derivative(dz[i], z[i - 1], true);
    z[i] = z[i - 1];
    a.square_add(z[i], c);
  }
}

// |f| against what c's rounding moves it by, |f'| 2^-(bits - slack): whether f is 0 there.
bool vanishes(const Complex& f, const Complex& df, long bits) {
  return Arithmetic::exponent(f) < Arithmetic::exponent(df) - bits + 2 * kSlackBits;
}

}  // namespace

int box_period(const View& box, int from, int most) {
  const long bits = std::max({box.x1.bits(), box.y1.bits(), box.x2.bits(), box.y2.bits()}) + 32;
  std::vector<Complex> corners, z;
  const BigFloat* const xs[4] = {&box.x1, &box.x2, &box.x2, &box.x1};
  const BigFloat* const ys[4] = {&box.y1, &box.y1, &box.y2, &box.y2};
  for (int i = 0; i < 4; ++i) {
    corners.push_back(at({*xs[i], *ys[i]}, bits));
    z.emplace_back(bits);
  }
  Arithmetic a(bits);
  for (int n = 1; n <= most; ++n) {
    for (int i = 0; i < 4; ++i) a.square_add(z[i], corners[i]);
    if (n >= from && surrounds_zero(z, bits)) return n;
    // Corners far out: the polygon no longer stands for the box's image.
    for (const Complex& w : z)
      if (Arithmetic::exponent(w) > 64) return 0;
  }
  return 0;
}

bool nucleus(int period, const Point& start, const View& within, long bits, Point& found) {
  return newton(start, within, bits,
                [period](Arithmetic& a, const Complex& c, Complex& delta) {
                  Complex z(a.bits()), dz(a.bits());
                  for (int n = 1; n <= period; ++n) {
                    a.derivative(dz, z, true);
                    a.square_add(z, c);
                  }
                  if (mpfr_zero_p(dz.x.get()) && mpfr_zero_p(dz.y.get())) return false;
                  a.divide(delta, z, dz);  // 0 on the nucleus itself
                  return true;
                },
                found);
}

bool is_nucleus(const Point& c, int period) {
  const long bits = c.x.bits();
  Arithmetic a(bits);
  std::vector<Complex> z, dz;
  orbit(a, at(c, bits), period, z, dz);
  for (int n = 1; n < period; ++n)
    if (vanishes(z[n], dz[n], bits)) return false;
  return vanishes(z[period], dz[period], bits);
}

BigFloat minibrot_size(const Point& c, int period) {
  const long bits = c.x.bits();
  Arithmetic a(bits);
  const Complex cc = at(c, bits);
  Complex z(bits), l(bits), b(bits), inverse(bits), one(bits);
  mpfr_set_ui(l.x.get(), 1, MPFR_RNDN);
  mpfr_set_ui(b.x.get(), 1, MPFR_RNDN);
  mpfr_set_ui(one.x.get(), 1, MPFR_RNDN);
  for (int j = 1; j < period; ++j) {
    a.square_add(z, cc);
    a.derivative(l, z, false);  // l = 2 z l
    a.divide(inverse, one, l);
    mpfr_add(b.x.get(), b.x.get(), inverse.x.get(), MPFR_RNDN);
    mpfr_add(b.y.get(), b.y.get(), inverse.y.get(), MPFR_RNDN);
  }
  Complex l2(bits), bl2(bits), s(bits);
  a.multiply(l2, l, l);
  a.multiply(bl2, b, l2);
  a.divide(s, one, bl2);
  BigFloat size(bits);
  mpfr_hypot(size.get(), s.x.get(), s.y.get(), MPFR_RNDN);
  return size;
}

MinibrotSearch find_minibrot(const View& box, const Point& start, const View& within, long bits, int period,
                             int most_period, Minibrot& found) {
  Point n;
  int p = period;
  for (int from = 1;; from = p + 1) {
    if (period == 0 && (p = box_period(box, from, most_period)) == 0) return MinibrotSearch::no_period;
    if (nucleus(p, start, within, bits, n) && is_nucleus(n, p)) break;
    if (period != 0) return MinibrotSearch::no_nucleus;
  }
  BigFloat size = minibrot_size(n, p);
  // Its digits to far below the minibrot's own pixels: more bits where it is tiny.
  const long need = -static_cast<long>(mpfr_get_exp(size.get())) + 128;
  if (need > bits) {
    Point finer;
    if (!nucleus(p, n, within, need, finer) || !is_nucleus(finer, p)) return MinibrotSearch::not_finer;
    n = finer;
    size = minibrot_size(n, p);
  }
  found = {n, p, size};
  return MinibrotSearch::found;
}

Point centre(const View& v, long bits) {
  Point c{BigFloat(bits), BigFloat(bits)};
  mpfr_add(c.x.get(), v.x1.get(), v.x2.get(), MPFR_RNDN);
  mpfr_div_2ui(c.x.get(), c.x.get(), 1, MPFR_RNDN);
  mpfr_add(c.y.get(), v.y1.get(), v.y2.get(), MPFR_RNDN);
  mpfr_div_2ui(c.y.get(), c.y.get(), 1, MPFR_RNDN);
  return c;
}

View framing(const Point& c, const BigFloat& width) {
  const long bits = std::max(c.x.bits(), width.bits()) + 16;
  BigFloat half_w(bits), half_h(bits);
  mpfr_div_2ui(half_w.get(), width.get(), 1, MPFR_RNDN);
  mpfr_mul_d(half_h.get(), half_w.get(), 0.75, MPFR_RNDN);
  View v{BigFloat(bits), BigFloat(bits), BigFloat(bits), BigFloat(bits)};
  mpfr_sub(v.x1.get(), c.x.get(), half_w.get(), MPFR_RNDN);
  mpfr_add(v.x2.get(), c.x.get(), half_w.get(), MPFR_RNDN);
  mpfr_sub(v.y1.get(), c.y.get(), half_h.get(), MPFR_RNDN);
  mpfr_add(v.y2.get(), c.y.get(), half_h.get(), MPFR_RNDN);
  const long picture = picture_bits(v, 640, 480);
  return {v.x1.at(picture), v.y1.at(picture), v.x2.at(picture), v.y2.at(picture)};
}

View framing(const Minibrot& m) {
  BigFloat width(m.size.bits() + 2);  // 3 times the size, exactly
  mpfr_mul_ui(width.get(), m.size.get(), 3, MPFR_RNDN);
  return framing(m.nucleus, width);
}

bool misiurewicz(int preperiod, int period, const Point& start, const View& within, long bits, Point& found) {
  return newton(start, within, bits,
                [preperiod, period](Arithmetic& a, const Complex& c, Complex& delta) {
                  std::vector<Complex> z, dz;
                  orbit(a, c, preperiod + period, z, dz);
                  // f = (z[k+p] - z[k]) / prod_{i<k} (z[i+p] - z[i]): f'/f = g'/g - sum of h_i'/h_i.
                  Complex sum(a.bits()), g(a.bits()), dg(a.bits()), term(a.bits());
                  auto add_ratio = [&](int i, bool subtract) {
                    mpfr_sub(g.x.get(), z[i + period].x.get(), z[i].x.get(), MPFR_RNDN);
                    mpfr_sub(g.y.get(), z[i + period].y.get(), z[i].y.get(), MPFR_RNDN);
                    mpfr_sub(dg.x.get(), dz[i + period].x.get(), dz[i].x.get(), MPFR_RNDN);
                    mpfr_sub(dg.y.get(), dz[i + period].y.get(), dz[i].y.get(), MPFR_RNDN);
                    if (mpfr_zero_p(g.x.get()) && mpfr_zero_p(g.y.get())) return false;
                    a.divide(term, dg, g);
                    (subtract ? mpfr_sub : mpfr_add)(sum.x.get(), sum.x.get(), term.x.get(), MPFR_RNDN);
                    (subtract ? mpfr_sub : mpfr_add)(sum.y.get(), sum.y.get(), term.y.get(), MPFR_RNDN);
                    return true;
                  };
                  if (!add_ratio(preperiod, false)) {
                    // On the point itself already.
                    mpfr_set_zero(delta.x.get(), 1);
                    mpfr_set_zero(delta.y.get(), 1);
                    return true;
                  }
                  for (int i = 0; i < preperiod; ++i)
                    if (!add_ratio(i, true)) return false;
                  if (mpfr_zero_p(sum.x.get()) && mpfr_zero_p(sum.y.get())) return false;
                  Complex one(a.bits());
                  mpfr_set_ui(one.x.get(), 1, MPFR_RNDN);
                  a.divide(delta, one, sum);
                  return true;
                },
                found);
}

bool is_misiurewicz(const Point& c, int preperiod, int period) {
  const long bits = c.x.bits();
  Arithmetic a(bits);
  std::vector<Complex> z, dz;
  orbit(a, at(c, bits), preperiod + period, z, dz);
  auto lands = [&](int k, int p) {
    Complex f(bits), df(bits);
    mpfr_sub(f.x.get(), z[k + p].x.get(), z[k].x.get(), MPFR_RNDN);
    mpfr_sub(f.y.get(), z[k + p].y.get(), z[k].y.get(), MPFR_RNDN);
    mpfr_sub(df.x.get(), dz[k + p].x.get(), dz[k].x.get(), MPFR_RNDN);
    mpfr_sub(df.y.get(), dz[k + p].y.get(), dz[k].y.get(), MPFR_RNDN);
    return vanishes(f, df, bits);
  };
  if (!lands(preperiod, period)) return false;
  if (lands(preperiod - 1, period)) return false;  // on the cycle a step earlier
  for (int q = 1; q < period; ++q)
    if (period % q == 0 && lands(preperiod, q)) return false;  // a shorter cycle
  return true;
}

}  // namespace deep
