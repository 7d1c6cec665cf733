// A view in high precision: its edges as MPFR numbers, as many digits as they were given.
#pragma once

#include "big_float.h"

namespace deep {

struct View {
  BigFloat x1, y1, x2, y2;  // x1 < x2, y1 < y2, all finite
};

// The smallest pixel spacing the renderer takes: the deltas around the reference orbit are
// doubles, whose absolute error (2^-1074 below the normal range) must stay 2^-64 of a step.
constexpr long kFinestStepExponent = -1010;

// The bits that place every pixel of a width x height picture of `v` exactly and keep the
// reference orbit's rounding far below a pixel: those of the edges' size over a pixel's step,
// with 96 bits of margin, and never fewer than the edges carry.
long picture_bits(const View& v, int width, int height);

// Whether the pixel spacing of such a picture is one the renderer takes (kFinestStepExponent).
bool renderable(const View& v, int width, int height);

// The step from one pixel to the next along an axis of `pixels` pixels, at `bits`.
BigFloat pixel_step(const BigFloat& lo, const BigFloat& hi, int pixels, long bits);

}  // namespace deep
