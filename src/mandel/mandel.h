// MANDEL: the Mandelbrot renderer, the system's only fractal routine.
#pragma once

// Draws the current view (after a reset to the default view when inicializar is 1),
// progressively (metodo 0) or in one pass (metodo 1). 1 when completed, 0 when a key stopped it.
int Mandelbrot(int inicializar, int metodo);

// The palette entry of a point that escaped after `pasos` steps, in colouring style `estilo`.
inline int color_de_pasos(int pasos, int estilo) {
  if (estilo == 0) return (pasos - 1) % 15 + 1;
  const int color = (pasos - 1) % 28 + 1;
  return color > 15 ? 30 - color : color;
}
