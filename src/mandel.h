// MANDEL: the Mandelbrot renderer, the system's only fractal routine.
#pragma once

// Draws the current view (after a reset to the default view when inicializar is 1),
// progressively (metodo 0) or in one pass (metodo 1). 1 when completed, 0 when a key stopped it.
int Mandelbrot(int inicializar, int metodo);
