// Deep mode (cardiolux --deep): the explorer goes on zooming past what doubles tell apart. While
// doubles hold the view every command is the default one, to the bit; past that the view is
// kept in high precision, the commands that compute a view compute it there with the same
// formulas, and the picture is drawn by perturbation. The page's build has no high precision:
// there deep mode is never on.
#pragma once

#include "column_pool.h"

namespace profundo {

// Turns deep mode on or off for the next start of the explorer (before start-up).
void encender(bool si);
bool encendido();
// Whether the view is held in high precision now.
bool activo();
// The view is in doubles again (the default view, a slot the explorer reads).
void olvidar();

// The zoom into the grid's target rectangle, when deep mode computes it (the view past doubles,
// or the doubles' result one they no longer draw): true then, with the view changed or kept
// (too deep to draw). False: the doubles command goes on.
bool calcular_coords();
// The zoom out around the centre by the grid level, when the view is deep: true then.
bool ampliar_vista();

// The drawing of a deep view: its passes from `primera` to `ultima` steps (64 apart), as the
// column pool's start; then each column's escapes through a pass's limit, as wait_column.
void empezar(int primera, int ultima);
column_pool::Escapes columna(int k, int hasta);

}  // namespace profundo
