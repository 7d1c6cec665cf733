// A number of MPFR's with a precision of its own, owned like any value.
#pragma once

#include <mpfr.h>

#include <string>

namespace deep {

class BigFloat {
 public:
  explicit BigFloat(long bits = 64);  // zero
  BigFloat(const BigFloat& other);
  BigFloat& operator=(const BigFloat& other);
  ~BigFloat();

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  long bits() const { return mpfr_get_prec(value_); }
  // The same value at another precision, rounded to nearest.
  BigFloat at(long bits) const;
  double to_double() const { return mpfr_get_d(value_, MPFR_RNDN); }

 private:
  mpfr_t value_;
};

// A decimal number as "[-+]digits[.digits][e[-+]digits]" at a precision that keeps every digit
// it has: false for anything else.
bool parse_decimal(const std::string& text, BigFloat& out);
// Enough decimal digits that reading them back at the same precision gives the same number.
std::string decimal_text(const BigFloat& x);

}  // namespace deep
