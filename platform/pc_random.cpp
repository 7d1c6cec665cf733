#include "pc_random.h"

#include <cstdint>

namespace pc_random {
namespace {

uint32_t g_next = 1;

}  // namespace

void srand(unsigned seed) { g_next = seed; }

// The linear congruential generator the C standard gives as its example of rand.
int rand() {
  g_next = g_next * 1103515245u + 12345u;
  return static_cast<int>(g_next / 65536 % 32768);
}

}  // namespace pc_random
