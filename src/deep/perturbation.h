// One pixel's steps as a delta around a reference orbit, in doubles: with z = Z + dz and
// c = C + dc, dz' = 2 Z dz + dz dz + dc. When z comes nearer 0 than dz is large (where the
// delta would lose the digits that matter), or the reference ends, the pixel rebases: dz
// takes z whole and the reference starts again from its step 0, so glitches never arise.
#pragma once

#include "float_exp.h"
#include "reference_orbit.h"

namespace deep {

// Where a pixel stands: its delta, the reference's step it is a delta to, its own step.
struct PixelState {
  double dx = 0, dy = 0;
  int m = 0, step = 0;
};

// Steps until x x + y y >= 4 after a step, or `limit`, as the explorer counts them, for the
// point C + dc of the reference's C, from `from` on.
int perturbed_steps(const ReferenceOrbit& orbit, double dcx, double dcy, int limit,
                    PixelState from = {});

// The same for an offset below what a double holds: the delta carries an exponent of its own
// until it is large enough for a double, then goes on in doubles.
int perturbed_steps(const ReferenceOrbit& orbit, const FloatExp& dcx, const FloatExp& dcy, int limit);

}  // namespace deep
