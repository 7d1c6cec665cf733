// What a view becomes at the size a batch tool draws it: its pixels square unless asked
// otherwise, and drawn in high precision where doubles cannot tell its pixels apart.
#include <string>

#pragma once

#include "contenido_slot.h"
#include "deep_view.h"
#include "view_input.h"

// The view of a file the explorer reads, exactly, in high precision.
deep::View exact_deep_view(const ValoresFractal& v);

// The view widened on the side whose points are closer together, about its centre, so that
// the points of a width x height picture are as far apart across as down and the whole view
// stays in it. A 4:3 picture keeps its view as it is (the explorer's picture at 640 x 480),
// as does one whose points are already that even (to 2^-30), so that a view widened once
// stays as it is when drawn again at that shape.
void square_pixels(InputView& view, int width, int height);

// The view as a batch tool draws it at width x height points: widened for square pixels unless
// `stretch`, and a view in high precision with the edges its text reads back to, so that the
// file a tool writes of it draws the same picture again.
void prepare_to_draw(InputView& view, bool stretch, int width, int height);

// The view of the file at `path` as the renderer draws it (`deep`: in high precision whatever
// the file), prepared to draw; read again in high precision, every digit of its edges
// counting, when doubles cannot tell its points apart (`redrawn_deep` then says so).
InputView view_to_draw(const std::string& path, bool deep, bool stretch, int width, int height, bool& redrawn_deep);
