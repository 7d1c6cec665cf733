#include "tool_options.h"

namespace {

bool parse_side(const std::string& digits, int lo, int hi, int& out) {
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoi(digits);
  return out >= lo && out <= hi;
}

}  // namespace

bool parse_size(const std::string& text, int min_width, int min_height, int max_width,
                int max_height, int& width, int& height) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return parse_side(text.substr(0, x), min_width, max_width, width) &&
         parse_side(text.substr(x + 1), min_height, max_height, height);
}
