// What a view becomes at the size a batch tool draws it: its pixels square unless asked
// otherwise, and drawn in high precision where doubles cannot tell its pixels apart.
#pragma once

#include "contenido_slot.h"
#include "deep_view.h"
#include "view_input.h"

// Whether doubles tell neighbouring points of the view apart at width x height points: the
// step from one to the next is at least the spacing of doubles at the view's edges.
bool doubles_resolve(double x1, double y1, double x2, double y2, int width, int height);

// The view of a file the explorer reads, exactly, in high precision.
deep::View exact_deep_view(const ValoresFractal& v);

// The view widened on the side whose points are closer together, about its centre, so that
// the points of a width x height picture are as far apart across as down and the whole view
// stays in it. A 4:3 picture keeps its view as it is (the explorer's picture at 640 x 480),
// as does one whose points are already that even (to 2^-30), so that a view widened once
// stays as it is when drawn again at that shape.
void square_pixels(InputView& view, int width, int height);

// A view the explorer reads that doubles cannot draw at width x height points is read as
// exactly the same view in high precision, to be drawn by perturbation; true when it was.
bool deep_where_doubles_cannot(InputView& view, int width, int height);
