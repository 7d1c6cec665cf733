/*
 * Frames bands as deflate stored blocks and works out the Adler-32 and CRC-32 in plain C++, with
 * no library behind it.
 */
#include "compression.h"

#include <algorithm>

namespace compression {
namespace {

constexpr uint32_t kAdlerBase = 65521;
constexpr size_t kStoredMax = 65535;  // bytes in one stored block

}  // namespace

// Stored blocks: a header byte (final or not), the length and its complement, the bytes.
bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
  out.clear();
  size_t at = 0;
  // Runs once even for no bytes: an empty last band gives 01 00 00 FF FF, which still ends the
  // stream.
  do {
    // 70000 bytes make blocks of 65535 and 4465, 70010 bytes with their headers.
    const size_t n = std::min(kStoredMax, size - at);
    const bool final_block = last && at + n == size;
    out.push_back(final_block ? 1 : 0);
    out.insert(out.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
    out.insert(out.end(), input + at, input + at + n);
    at += n;
  } while (at < size);
  return true;
}

uint32_t adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % kAdlerBase;
    b = (b + a) % kAdlerBase;
  }
  return b << 16 | a;
}

uint32_t adler32_combine(uint32_t first, uint32_t second, size_t second_size) {
  const uint32_t rem = static_cast<uint32_t>(second_size % kAdlerBase);
  uint32_t a = first & 0xFFFF, b = (rem * a) % kAdlerBase;
  // The second sum began at 1, which comes off here; adding the base first keeps the unsigned sums
  // from wrapping below zero. For "a" followed by "a", a is 195 and b 293.
  a += (second & 0xFFFF) + kAdlerBase - 1;
  b += (first >> 16) + (second >> 16) + kAdlerBase - rem;
  a %= kAdlerBase;
  b %= kAdlerBase;
  return b << 16 | a;
}

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Undoes the closing complement of the call before, so one CRC can run over several buffers.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace compression
