// A double with an exponent of its own, for the deltas of views so deep that a pixel's step
// is below what a double holds: the value m 2^e, with 0.5 <= |m| < 1 or m = 0. Each operation
// rounds its mantissa once, as a double does.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace deep {

// 2^k for -1022 <= k <= 1023, from its bits: a product by it is exact or rounds once, as
// std::ldexp's does, without the library's call (which costs more than the arithmetic around
// it, above all in the page).
inline double two_to(int k) {
  const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

struct FloatExp {
  // Zero's exponent, below every other's, so that zero is the smallest in size.
  static constexpr int64_t kZero = -(int64_t{1} << 40);

  double m = 0;
  int64_t e = kZero;

  static FloatExp of(double mantissa, int64_t exponent) {
    // A normal double's frexp from its bits (as two_to() for ldexp); zero, subnormals and the
    // rest by frexp.
    uint64_t bits;
    std::memcpy(&bits, &mantissa, sizeof bits);
    const int field = static_cast<int>(bits >> 52 & 0x7ff);
    if (field != 0 && field != 0x7ff) {
      bits = (bits & ~(uint64_t{0x7ff} << 52)) | uint64_t{1022} << 52;
      double m;
      std::memcpy(&m, &bits, sizeof m);
      return FloatExp{m, exponent + field - 1022};
    }
    int k = 0;
    const double m = std::frexp(mantissa, &k);
    return m == 0 ? FloatExp{} : FloatExp{m, exponent + k};
  }
  static FloatExp of(double d) { return of(d, 0); }

  double to_double() const {
    if (e >= -1022 && e <= 1023) return m * two_to(static_cast<int>(e));
    // Beyond a double's range either way: ldexp's own overflow and underflow, without a
    // narrowing that could wrap.
    const int64_t e_clamped = e < -2000 ? -2000 : e > 2000 ? 2000 : e;
    return std::ldexp(m, static_cast<int>(e_clamped));
  }
};

inline FloatExp operator*(const FloatExp& a, const FloatExp& b) { return FloatExp::of(a.m * b.m, a.e + b.e); }
inline FloatExp operator*(const FloatExp& a, double d) { return FloatExp::of(a.m * d, a.e); }
inline FloatExp operator-(const FloatExp& a) { return {-a.m, a.e}; }

inline FloatExp operator+(const FloatExp& a, const FloatExp& b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  const FloatExp& big = a.e >= b.e ? a : b;
  const FloatExp& small = a.e >= b.e ? b : a;
  // Past 64 bits apart the smaller one is below the larger one's rounding.
  if (big.e - small.e > 64) return big;
  return FloatExp::of(big.m + small.m * two_to(static_cast<int>(small.e - big.e)), big.e);
}
inline FloatExp operator-(const FloatExp& a, const FloatExp& b) { return a + -b; }

// a 2^k
inline FloatExp ldexp(const FloatExp& a, int64_t k) { return FloatExp::of(a.m, a.e + k); }

inline FloatExp operator/(const FloatExp& a, const FloatExp& b) { return FloatExp::of(a.m / b.m, a.e - b.e); }

// The square root of a number not below 0.
inline FloatExp sqrt(const FloatExp& a) {
  if (a.m == 0) return a;
  const bool odd = (a.e % 2) != 0;
  return FloatExp::of(std::sqrt(odd ? a.m * 2 : a.m), (odd ? a.e - 1 : a.e) / 2);
}

// |a| < |b|
inline bool smaller(const FloatExp& a, const FloatExp& b) {
  if (a.m == 0) return b.m != 0;
  if (b.m == 0) return false;
  return a.e != b.e ? a.e < b.e : std::fabs(a.m) < std::fabs(b.m);
}

}  // namespace deep
