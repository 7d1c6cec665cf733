// The three colour waves from which palettes are generated. Pure: parameters in, colour out,
// so the explorer and the batch renderer colour a view alike.
#pragma once

// Offsets (0..63) and steps (0..5) of the red, green and blue waves.
struct ValoresPaleta {
  int a1 = 0, p1 = 0, a2 = 0, p2 = 0, a3 = 0, p3 = 0;
};

struct ColorOnda {
  int r, g, b;  // 0..63
};

// The colour of palette entry k (1..15): each wave is a triangle of period 128 read at its
// offset plus k - 1 steps.
ColorOnda color_de_ondas(const ValoresPaleta& v, int k);
