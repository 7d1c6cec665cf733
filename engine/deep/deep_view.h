// A view in high precision: its edges as MPFR numbers, as many digits as they were given.
#pragma once

#include "big_float.h"

namespace deep {

struct View {
  BigFloat x1, y1, x2, y2;  // x1 < x2, y1 < y2, all finite
};

// Pixel steps from 2^kDoubleStepExponent up take deltas in plain doubles, whose absolute error
// (2^-1074 below the normal range) then stays 2^-64 of a step; finer ones need deltas with an
// exponent of their own. Steps below 2^kFinestStepExponent (about 1e-12041) are not drawn:
// the reference orbit's precision would make a print take hours.
constexpr long kDoubleStepExponent = -1010;
constexpr long kFinestStepExponent = -40000;

// Whether doubles tell neighbouring points of the view apart at width x height points: the
// step from one to the next is at least the spacing of doubles at the view's edges.
bool doubles_resolve(double x1, double y1, double x2, double y2, int width, int height);

// The exponent of the finer of the two pixel steps of a width x height picture (2^(e-1) <=
// step < 2^e), very large for a picture of one pixel.
long finest_step_exponent(const View& v, int width, int height);

// The bits that place every pixel of a width x height picture of `v` exactly and keep the
// reference orbit's rounding far below a pixel: those of the edges' size over a pixel's step,
// with 96 bits of margin. The picture depends on the geometry alone: edges given with more
// digits are taken rounded to these bits, which moves them by 2^-96 of a step at most.
long picture_bits(const View& v, int width, int height);

// Whether the pixel steps of such a picture are ones the renderer takes (kFinestStepExponent).
bool renderable(const View& v, int width, int height);

// The step from one pixel to the next along an axis of `pixels` pixels, at `bits`.
BigFloat pixel_step(const BigFloat& lo, const BigFloat& hi, int pixels, long bits);

// The view of four decimal edges x1, y1, x2, y2, each read at the bits of the one with the
// most significant digits, so that a short edge stands where its decimal says beside a long
// one. False for an edge that is no decimal number.
bool parse_view(const std::string (&edges)[4], View& view);

// The view its edges' decimal texts read back to: what a file that carries it draws.
View decimal_view(const View& v);

}  // namespace deep
