#include "tool_options.h"

#include "batch_tool.h"
#include "safe_file.h"

namespace tool_options {
namespace {

using batch_tool::kBadOption;
using batch_tool::refuse;

// Enough digits for every bound the tools have, few enough that a long cannot wrap.
constexpr size_t kMaxDigits = 9;

std::string size_text(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

bool parse_count(const std::string& text, long lo, long hi, long& out) {
  if (text.empty() || text.size() > kMaxDigits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stol(text);
  return out >= lo && out <= hi;
}

Arguments::Arguments(int argc, char** argv, const char* usage) : words_(argv + 1, argv + argc), usage_(usage) {
  for (const std::string& w : words_)
    if (w == "--help" || w == "-h") batch_tool::end_with_text(usage_);
}

bool Arguments::next() {
  if (next_ >= words_.size()) return false;
  word_ = words_[next_++];
  return true;
}

std::string Arguments::value() {
  if (next_ >= words_.size()) refuse(kBadOption, word_ + " needs a value");
  return words_[next_++];
}

void Arguments::refuse_unknown() const { refuse(kBadOption, "unknown option '" + word_ + "' (see --help)"); }

bool parse_size(const std::string& text, Size min, Size max, Size& size) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!parse_count(text.substr(0, x), min.width, max.width, w) ||
      !parse_count(text.substr(x + 1), min.height, max.height, h))
    return false;
  size = {static_cast<int>(w), static_cast<int>(h)};
  return true;
}

Size size_value(const std::string& text, Size min, Size max) {
  Size size{};
  if (!parse_size(text, min, max, size))
    refuse(kBadOption, "bad size '" + text + "': from " + size_text(min) + " up to " + size_text(max));
  return size;
}

long count_value(const std::string& text, const std::string& what, long lo, long hi) {
  long n = 0;
  if (!parse_count(text, lo, hi, n))
    refuse(kBadOption, "bad " + what + " '" + text + "': " + std::to_string(lo) + " to " + std::to_string(hi));
  return n;
}

int style_value(const std::string& text) {
  if (text != "0" && text != "1") refuse(kBadOption, "bad style '" + text + "': 0 or 1");
  return text[0] - '0';
}

int supersample_value(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '4')
    refuse(kBadOption, "bad supersample '" + text + "': 1 to 4");
  return text[0] - '0';
}

void refuse_if_input(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (!output.empty() && same_file(output, input))
      refuse(kBadOption, "output " + output + (inputs.size() == 1 ? " is the input" : " is an input"));
}

}  // namespace tool_options
