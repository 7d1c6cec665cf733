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

// The significant digits of a decimal number "[-+]digits[.digits][e[-+]digits]": those from
// its first nonzero digit to its last (zeros padded before or after count for nothing; zero
// has 1); -1 for anything else.
int significant_digits(const std::string& text);
// The bits a decimal of that many significant digits is read at: log2(10) a digit, rounded
// up, and 64 more, so that its last digit never rounds away.
long decimal_bits(int digits);
// The decimal number at `bits`, rounded to nearest: false for anything that is no such number.
bool parse_decimal(const std::string& text, long bits, BigFloat& out);
// The same at the bits of its own significant digits.
bool parse_decimal(const std::string& text, BigFloat& out);
// `x` with the fewest significant digits whose reading holds its bits (decimal_bits), rounded
// to nearest, without trailing zeros. Read back at x's bits, it writes the same text again, so
// that a view carried in a file stays the same generation after generation.
std::string decimal_text(const BigFloat& x);

}  // namespace deep
