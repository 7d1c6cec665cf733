// The random numbers of the platform: a repeatable sequence from 0 to 32767 after a seed, the
// same on every system (the C library's own differs from one to the next, and would give
// other palettes in the same second).
#pragma once

namespace pc_random {

constexpr int kMax = 32767;

// Starts the sequence again from `seed`; before any call it runs as after srand(1).
void srand(unsigned seed);
// The next number, 0 to kMax.
int rand();

}  // namespace pc_random
