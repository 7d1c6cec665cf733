// One pixel's steps as a delta around a reference orbit: with z = Z + dz and c = C + dc,
// dz' = 2 Z dz + dz dz + dc. When z comes nearer 0 than dz is large (where the delta would
// lose the digits that matter), or the reference ends, the pixel rebases: dz takes z whole and
// the reference starts again from its step 0, so glitches never arise. With a table of
// bilinear approximations, a delta within a block's radius skips its steps. Deltas in doubles
// are the kernels' (kernels.h, perturb_pixel); those below a double's range are here.
#pragma once

#include "bilinear_table.h"
#include "float_exp.h"
#include "reference_orbit.h"

namespace deep {

// A dc of this exponent or below is past a double's digits.
constexpr int64_t kDoubleOffsetExponent = -1000;

struct Reference {
  const ReferenceOrbit& orbit;
  const BilinearTable* table;  // null: every step iterated, no block nor period skipped
  int limit;
  // 0, or for a picture whose dc is below a double's range the power of two E the kernels take
  // it scaled by: dc 2^-E, and the table's B in doubles 2^E (PerturbReference::dc_scaled).
  int64_t dc_scale = 0;

  // The same for the kernels, which iterate deltas in doubles.
  PerturbReference lanes() const;
};

// A pixel whose offset is below what a double holds, its delta with an exponent of its own
// until it is large enough for a double, going on from where `at` stands (a new pixel: all 0,
// or where a kernel gave it back, kBackToExact). True with its steps when it ended so; false
// with `at` where it stands once the delta is a double's, its dc as the kernels take it, for a
// kernel to go on from.
bool perturbed_deep(const Reference& r, const FloatExp& dcx, const FloatExp& dcy, long& iterations, int& steps,
                    PerturbPixel& at);

}  // namespace deep
