// The escape-count colouring of MANDEL, which the batch tools colour their prints with.
#pragma once

// The palette entry of a point that escaped after `pasos` steps, in colouring style `estilo`.
inline int color_de_pasos(int pasos, int estilo) {
  if (estilo == 0) return (pasos - 1) % 15 + 1;
  const int color = (pasos - 1) % 28 + 1;
  return color > 15 ? 30 - color : color;
}
