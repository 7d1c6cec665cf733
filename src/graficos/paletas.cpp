// The fixed schemes of the default colour table and the palettes generated from three colour waves.
#include "graficos.h"
#include "pc_random.h"

void fijar_entrada(const palettetype& pal, int i, int r, int g, int b) {
  setrgbpalette(pal.colors[i], r, g, b);
}

ValoresPaleta paleta_actual() {
  ValoresPaleta v;
  v.a1 = a1, v.p1 = p1, v.a2 = a2, v.p2 = p2, v.a3 = a3, v.p3 = p3;
  return v;
}

// The result is left in t1, t2 and t3, so use it before the next call overwrites them.
void GetColor(int k) {
  const ColorOnda c = color_de_ondas(paleta_actual(), k);
  t1 = c.r;
  t2 = c.g;
  t3 = c.b;
}

void programar_paleta_generada(const palettetype& pal) {
  for (int k = 1; k <= 15; ++k) {
    GetColor(k);
    fijar_entrada(pal, k, t1, t2, t3);
  }
}

// Redraws steps whose sum is below 5, which would give nearly equal neighbouring colours: 1, 0, 2
// is rejected, 0, 0, 5 is kept.
static void sortear_pasos() {
  do {
    p1 = pc_random::rand() % 6;
    p2 = pc_random::rand() % 6;
    p3 = pc_random::rand() % 6;
  } while (p1 + p2 + p3 < 5);
}

void CambiarColoresPaleta(int opc) {
  palettetype pal;
  getpalette(&pal);
  if (pal.size != 16) return;
  if (opc < 1 || opc > 5) return;
  if (opc == 5) {
    fijar_entrada(pal, 0, 0, 0, 0);
    pc_random::srand(static_cast<unsigned>(time_of_day()));
    a1 = pc_random::rand() % 64;
    a2 = pc_random::rand() % 64;
    a3 = pc_random::rand() % 64;
    sortear_pasos();
    programar_paleta_generada(pal);
    // Mode 6 survives here, so each later redraw or zoom still renews the palette.
    if (gn_Paleta != 6) gn_Paleta = 5;
    return;
  }
  // A fixed scheme already in force is left alone, whereas option 5 returns earlier and draws new
  // colours on every call.
  if (gn_Paleta == opc) return;
  for (int i = 0; i < 16; ++i) {
    const int* T = gzn_color[i];
    switch (opc) {
      case 1: fijar_entrada(pal, i, T[0], T[1], T[2]); break;
      case 2: fijar_entrada(pal, i, T[2], 4 * i, T[0]); break;
      // Truncation keeps the ramp in range: entry 15 gives 52.5, stored as 52.
      case 3: fijar_entrada(pal, i, static_cast<int>(i * 3.5f), T[2], T[0]); break;
      case 4: fijar_entrada(pal, i, T[1], T[1], T[1]); break;
    }
  }
  gn_Paleta = opc;
}
