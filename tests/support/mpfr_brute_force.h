// Deep pictures the slow way, to hold the perturbation renderer to: every pixel's c and every
// step of the explorer's iteration in MPFR at a given precision, nothing carried in doubles.
#pragma once

#include <vector>

#include "deep_view.h"

// The steps of each pixel, row by row, as the explorer counts them: column 0 at x1 and the
// last column at x2, row 0 at y2 and the last row at y1, the steps (x2 - x1) / (width - 1)
// and (y2 - y1) / (height - 1); every number at `bits`.
std::vector<int> brute_force_steps(const deep::View& v, int width, int height, int limit, long bits);
