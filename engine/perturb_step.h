// What the perturbation step of every kernel shares.
#pragma once

#include <cmath>

#include "kernels.h"

// Below this a delta's squares and its cross product round to zero: |d| < 2^-538 gives
// d d <= 2^-1076 and |2 dx dy| < 2^-1075, under half the least subnormal. Taken then as
// zeros with the signs the delta's parts have, the squares and the product come out as the
// same zeros they would round to, without multiplications whose subnormal or underflowing
// results take a hundred times a plain one.
constexpr double kSquaresVanish = 0x1p-538;

inline void vanishing_squares(double& qx, double& qy) {
  if (std::fabs(qx) < kSquaresVanish && std::fabs(qy) < kSquaresVanish) {
    qx = std::copysign(0.0, qx);
    qy = std::copysign(0.0, qy);
  }
}

// v v for a sum of squares: below kSquaresVanish the zero it rounds to, without the slow
// multiplication (z's imaginary part on a real orbit is its delta's alone).
inline double square(double v) {
  const double w = std::fabs(v) < kSquaresVanish ? 0.0 : v;
  return w * w;
}

// Where a pixel stands after a step: its delta, the orbit's step it is a delta to, and the
// step it has done. Everything a step does follows from the first three, apart from the
// limit, which shortens the blocks in its last longest_block steps: a pixel back where it
// was P steps before, outside those, goes round the same P steps again and again.
// Brent's search finds that: a place kept at each power of two steps taken (a block a step)
// and every later one compared with it. Equal compares ignore the signs of zeros, which
// change no comparison and no nonzero result of the step.
struct Recurrence {
  double dx = 0, dy = 0;
  int m = -1, step = 0;
  unsigned taken = 0, power = 1;

  // The step to go on from: `step`, or as many whole periods later as stay clear of the
  // limit's shortened blocks.
  int after(const PerturbReference& r, double x, double y, int at, int step_done) {
    if (!r.skip_periods) return step_done;
    if (x == dx && y == dy && at == m) {
      const int period = step_done - step;
      const int room = r.limit - r.longest_block - step_done;
      if (room >= period) step_done += room / period * period;
      step = step_done;
      return step_done;
    }
    if (++taken == power) {
      dx = x, dy = y, m = at, step = step_done;
      taken = 0;
      power *= 2;
    }
    return step_done;
  }
};

// After a step to orbit step m, without escaping: a pixel whose z comes nearer 0 than its
// delta is large (|z|^2 `below` |dz|^2) rebases, its delta taking z = (x, y) and the orbit
// starting again; at the orbit's end it rebases too, or goes on from where a repeating orbit
// repeats with its delta as it is.
inline void rebase_or_repeat(const PerturbReference& r, bool below, double x, double y, double& dx, double& dy,
                             int& m) {
  if (below || (m == r.last && r.repeat_from < 0)) {
    dx = x;
    dy = y;
    m = 0;
  } else if (m == r.last) {
    m = r.repeat_from;
  }
}
