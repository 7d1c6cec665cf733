// One pixel's steps as a delta around a reference orbit, in doubles: with z = Z + dz and
// c = C + dc, dz' = 2 Z dz + dz dz + dc. When z comes nearer 0 than dz is large (where the
// delta would lose the digits that matter), or the reference ends, the pixel rebases: dz
// takes z whole and the reference starts again from its step 0, so glitches never arise.
#pragma once

#include "reference_orbit.h"

namespace deep {

// Steps until x x + y y >= 4 after a step, or `limit`, as the explorer counts them, for the
// point C + dc of the reference's C.
int perturbed_steps(const ReferenceOrbit& orbit, double dcx, double dcy, int limit);

}  // namespace deep
