#include "big_float.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace deep {

BigFloat::BigFloat(long bits) {
  mpfr_init2(value_, bits);
  mpfr_set_zero(value_, 1);
}

BigFloat::BigFloat(const BigFloat& other) {
  mpfr_init2(value_, other.bits());
  mpfr_set(value_, other.value_, MPFR_RNDN);
}

BigFloat& BigFloat::operator=(const BigFloat& other) {
  if (this != &other) {
    mpfr_set_prec(value_, other.bits());
    mpfr_set(value_, other.value_, MPFR_RNDN);
  }
  return *this;
}

BigFloat::~BigFloat() { mpfr_clear(value_); }

BigFloat BigFloat::at(long bits) const {
  BigFloat x(bits);
  mpfr_set(x.value_, value_, MPFR_RNDN);
  return x;
}

bool parse_decimal(const std::string& text, BigFloat& out) {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent_digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != text.size()) return false;
  // Four bits a digit hold every digit; 64 more keep the number's last digit from rounding.
  out = BigFloat(static_cast<long>(4 * digits + 64));
  // An exponent beyond MPFR's range gives an infinity or zero, which the caller refuses.
  return mpfr_set_str(out.get(), text.c_str(), 10, MPFR_RNDN) == 0;
}

std::string decimal_text(const BigFloat& x) {
  // One digit more than the bits hold, so that the binary value comes back exactly.
  const int digits = static_cast<int>(std::ceil(x.bits() * std::log10(2.0))) + 2;
  const int size = mpfr_snprintf(nullptr, 0, "%.*Re", digits, x.get());
  std::string text(static_cast<size_t>(size) + 1, '\0');
  mpfr_snprintf(text.data(), text.size(), "%.*Re", digits, x.get());
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace deep
