// UTF-8 decoding, shared by the text drawing and the window's text input.
#pragma once

#include <cstdint>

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

}  // namespace utf8
