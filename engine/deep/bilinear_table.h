// Bilinear approximation: in the steps where a pixel's delta is tiny beside the reference, the
// delta's square is far below a double's rounding and the perturbation is linear, dz -> A dz +
// B dc. Steps compose (A = A2 A1, B = A2 B1 + B2), so a table of blocks of 1, 2, 4, ... steps
// lets a pixel skip many at once. Each block holds the largest |dz| at its start for which
// every step inside keeps |dz dz| at most 2^-54 of |2 Z dz|, for every dc of the picture.
#pragma once

#include <cstdint>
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
};

class BilinearTable {
 public:
  // Blocks from reference step 1 on, none reaching past the orbit's last step; `dc_max` is the
  // largest |dc| of the picture. The blocks in doubles always; with `exact_kept` (for deltas
  // below a double's range) the exact ones too, which for an orbit of a million steps take
  // more memory than all the rest. The doubles' B are B 2^b_scale (dc below a double's range
  // comes scaled by 2^-b_scale, Reference::dc_scale).
  BilinearTable(const ReferenceOrbit& orbit, const FloatExp& dc_max, bool exact_kept, int64_t b_scale);

  // The longest block from reference step m, of at most `most` steps, whose radius holds a
  // delta of squared size `size_squared`; null when there is none (always without exact_kept).
  const Bilinear* longest(int m, const FloatExp& size_squared, int most) const;

  // The same in doubles for the kernels (PerturbReference), valid while the table lives.
  const PerturbBlocks& doubles() const { return doubles_; }
  int longest_block() const { return levels_count_ == 0 ? 1 : 1 << (levels_count_ - 1); }

 private:
  std::vector<std::vector<Bilinear>> levels_;  // level j: blocks of 2^j steps from 1 + k 2^j
  int levels_count_ = 0;
  // doubles(), part by part
  std::vector<double> ax_, ay_, bx_, by_, radius_squared_, first_, count_, fit_, longest_block_, longest_steps_,
      longest_fit_;
  PerturbBlocks doubles_{};
};

}  // namespace deep
