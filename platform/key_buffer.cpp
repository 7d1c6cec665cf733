/*
 * Keeps the codes in a ring, oldest first. The count is held beside the head, so a full ring and
 * an empty one stay distinct.
 */
#include "key_buffer.h"

#include <array>

namespace key_buffer {
namespace {

std::array<uint8_t, kCapacity> g_codes;
int g_head = 0;   // next code to pop
int g_count = 0;  // codes held

bool push(const uint8_t* codes, int n) {
  // Room is checked for the whole key: with 31 codes held, an extended key is dropped but a plain
  // one fits.
  if (g_count + n > kCapacity) return false;
  for (int i = 0; i < n; ++i) g_codes[(g_head + g_count++) % kCapacity] = codes[i];
  return true;
}

}  // namespace

bool push_plain(uint8_t code) {
  const uint8_t codes[1] = {code};
  return push(codes, 1);
}

bool push_extended(uint8_t scan) {
  const uint8_t codes[2] = {0, scan};
  return push(codes, 2);
}

bool empty() { return g_count == 0; }

int pop() {
  const int code = g_codes[g_head];
  g_head = (g_head + 1) % kCapacity;
  --g_count;
  return code;
}

void clear() { g_head = g_count = 0; }

}  // namespace key_buffer
