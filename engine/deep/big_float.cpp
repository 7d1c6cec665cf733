#include "big_float.h"

#include <cctype>
#include <cstdint>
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

int significant_digits(const std::string& text) {
  size_t i = 0, digits = 0, first = std::string::npos, last = 0, position = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  auto digit = [&] {
    if (text[i] != '0') {
      if (first == std::string::npos) first = position;
      last = position;
    }
    ++digits, ++position;
  };
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) digit();
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) digit();
  if (digits == 0) return -1;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent_digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponent_digits;
    if (exponent_digits == 0) return -1;
  }
  if (i != text.size()) return -1;
  return first == std::string::npos ? 1 : static_cast<int>(last - first + 1);
}

long decimal_bits(int digits) {
  // log2(10) in integers, so that every machine rounds alike.
  return static_cast<long>((static_cast<int64_t>(digits) * 3321928095 + 999999999) / 1000000000) + 64;
}

bool parse_decimal(const std::string& text, long bits, BigFloat& out) {
  if (significant_digits(text) < 0) return false;
  out = BigFloat(bits);
  // An exponent beyond MPFR's range gives an infinity or zero, which the caller refuses.
  return mpfr_set_str(out.get(), text.c_str(), 10, MPFR_RNDN) == 0;
}

bool parse_decimal(const std::string& text, BigFloat& out) {
  const int digits = significant_digits(text);
  return digits > 0 && parse_decimal(text, decimal_bits(digits), out);
}

std::string decimal_text(const BigFloat& x) {
  int digits = 1;
  while (decimal_bits(digits) < x.bits()) ++digits;
  const int size = mpfr_snprintf(nullptr, 0, "%.*Re", digits - 1, x.get());
  std::string text(static_cast<size_t>(size) + 1, '\0');
  mpfr_snprintf(text.data(), text.size(), "%.*Re", digits - 1, x.get());
  text.resize(static_cast<size_t>(size));
  // The mantissa's trailing zeros, and a point left alone, go.
  const size_t e = text.find('e'), point = text.find('.');
  if (point != std::string::npos && point < e) {
    size_t end = e;
    while (end > point + 1 && text[end - 1] == '0') --end;
    if (end == point + 1) --end;
    text.erase(end, e - end);
  }
  return text;
}

}  // namespace deep
