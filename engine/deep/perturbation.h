// One pixel's steps as a delta around a reference orbit, in doubles: with z = Z + dz and
// c = C + dc, dz' = 2 Z dz + dz dz + dc. When z comes nearer 0 than dz is large (where the
// delta would lose the digits that matter), or the reference ends, the pixel rebases: dz
// takes z whole and the reference starts again from its step 0, so glitches never arise.
// With a table of bilinear approximations, a delta within a block's radius skips its steps.
#pragma once

#include "bilinear_table.h"
#include "float_exp.h"
#include "reference_orbit.h"

namespace deep {

struct Reference {
  const ReferenceOrbit& orbit;
  const BilinearTable* table;  // null: every step iterated
  int limit;
};

// Where a pixel stands: its delta, the reference's step it is a delta to, its own step.
struct PixelState {
  double dx = 0, dy = 0;
  int m = 0, step = 0;
};

// Steps until x x + y y >= 4 after a step, or the limit, as the explorer counts them, for the
// point C + dc of the reference's C, from `from` on. `iterations` grows by the steps iterated,
// a block of the table counting as one.
int perturbed_steps(const Reference& r, double dcx, double dcy, long& iterations, PixelState from = {});

// The same for an offset below what a double holds: the delta carries an exponent of its own
// until it is large enough for a double, then goes on in doubles.
int perturbed_steps(const Reference& r, const FloatExp& dcx, const FloatExp& dcy, long& iterations);

}  // namespace deep
