// Deep mode's view, shared by its commands and its drawing.
#pragma once

#include "deep_view.h"

namespace profundo {

// The view in high precision while activo(), at the bits its size asks for (picture_bits at
// the explorer's size); gf_x1 .. gf_y2 hold its edges rounded to doubles.
const deep::View& vista();
// The explorer's picture: the screen's columns and rows.
int ancho();
int alto();

}  // namespace profundo
