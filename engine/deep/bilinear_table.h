// Bilinear approximation: in the steps where a pixel's delta is tiny beside the reference, the
// delta's square is far below a double's rounding and the perturbation is linear, dz -> A dz +
// B dc. Steps compose (A = A2 A1, B = A2 B1 + B2), so a table of blocks of 1, 2, 4, ... steps
// lets a pixel skip many at once. Each block holds the largest |dz| at its start for which
// every step inside keeps |dz dz| at most 2^-54 of |2 Z dz|, for every dc of the picture.
#pragma once

#include <vector>

#include "float_exp.h"
#include "kernels.h"
#include "reference_orbit.h"

namespace deep {

struct Bilinear {
  FloatExp ax, ay, bx, by;  // A and B, complex
  FloatExp radius;          // |dz| at the block's start, at most
  double radius_squared;    // the same squared, as a double (0 when below a double)
  int steps;
  PerturbBlock doubles{0, 0, 0, 0, 0};  // A and B as doubles, for deltas a double holds
};

class BilinearTable {
 public:
  // Blocks from reference step 1 on, none reaching past the orbit's last step; `dc_max` is the
  // largest |dc| of the picture.
  BilinearTable(const ReferenceOrbit& orbit, const FloatExp& dc_max);

  // The longest block from reference step m, of at most `most` steps, whose radius holds a
  // delta of squared size `size_squared`; null when there is none.
  const Bilinear* longest(int m, double size_squared, int most) const;
  const Bilinear* longest(int m, const FloatExp& size_squared, int most) const;

  // The same for the kernels (PerturbReference): the one steps' squared radii, by m - 1, and
  // the doubles of the block found.
  const std::vector<double>& first_fit() const { return first_fit_; }
  int longest_block() const { return levels_.empty() ? 1 : 1 << (levels_.size() - 1); }
  static const PerturbBlock* longest_doubles(const void* table, int m, double size_squared, int most);

 private:
  template <class Fits>
  const Bilinear* find(int m, int most, const Fits& fits) const;
  void set_doubles();

  std::vector<std::vector<Bilinear>> levels_;  // level j: blocks of 2^j steps from 1 + k 2^j
  std::vector<double> first_fit_;
};

}  // namespace deep
