// Doubles compared bit for bit: a view must come back exactly, -0.0 and NaN payloads included.
#pragma once

#include <cstring>

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
