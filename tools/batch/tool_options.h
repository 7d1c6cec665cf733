// The command lines of the batch tools: the words one by one, and the option values they
// share, each refused in one wording with the bad-option status.
#pragma once

#include <string>
#include <vector>

namespace tool_options {

class Arguments {
 public:
  // --help or -h anywhere ends the tool with `usage`.
  Arguments(int argc, char** argv, const char* usage);

  // Moves to the next word; false after the last.
  bool next();
  const std::string& word() const { return word_; }
  // A word that starts with '-' and is more than "-" (which names the standard output).
  bool is_option() const { return word_.size() > 1 && word_[0] == '-'; }
  // The word after the current option, which needs one.
  std::string value();
  [[noreturn]] void refuse_unknown() const;

 private:
  std::vector<std::string> words_;
  size_t next_ = 0;
  std::string word_;
  const char* usage_;
};

struct Size {
  int width, height;
};

// "WxH" in plain digits, each side within the bounds: no sign, no space, nothing that could
// wrap round.
bool parse_size(const std::string& text, Size min, Size max, Size& size);
// The same, refused as "bad size 'T': from 16x12 up to 640x480".
Size size_value(const std::string& text, Size min, Size max);
// Plain digits, from lo to hi.
bool parse_count(const std::string& text, long lo, long hi, long& out);
// The same, refused as "bad WHAT 'T': LO to HI".
long count_value(const std::string& text, const std::string& what, long lo, long hi);
// The colouring style, 0 or 1.
int style_value(const std::string& text);
// Points per pixel along each side, 1 to 4.
int supersample_value(const std::string& text);

// Refuses an output that names an existing input (links followed).
void refuse_if_input(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace tool_options
