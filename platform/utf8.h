// UTF-8 decoding, shared by the text drawing and the window's text input and title.
#pragma once

#include <cstdint>
#include <string>

namespace utf8 {

// Decodes the sequence at `s` and moves past it. A malformed byte is consumed alone and
// comes back as itself (a Latin-1 character), with false.
inline bool next_codepoint(const unsigned char*& s, uint32_t& cp) {
  const unsigned char b = *s++;
  cp = b;
  if (b < 0x80) return true;
  const int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : -1;
  if (extra < 0) return false;
  uint32_t value = b & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return false;
    value = (value << 6) | (s[i] & 0x3F);
  }
  s += extra;
  cp = value;
  return true;
}

// The text in Latin-1, as X11's legacy window names are: characters beyond it become '?'.
inline std::string to_latin1(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
  while (*s) {
    uint32_t cp;
    next_codepoint(s, cp);
    out += cp < 0x100 ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace utf8
