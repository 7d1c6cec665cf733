// The palette editor: a box that shows the six wave parameters and changes them one key at a time.
#include <cstdio>

#include "graficos.h"
#include "pc_keyboard.h"

namespace {

// What a key did inside the box.
enum Efecto { kCerrar, kEnSuLimite, kCambiado, kNuevaPaleta };

// One group of four letters per colour component: +7 with wrap-around, +1, -1, next step.
struct Grupo {
  const char* letras;
  int* desplazamiento;
  int* paso;
};

Efecto AplicarLetra(int cx) {
  const Grupo grupos[3] = {{"ERTY", &a1, &p1}, {"FGHJ", &a2, &p2}, {"VBNM", &a3, &p3}};
  if (cx >= 'a' && cx <= 'z') cx -= 'a' - 'A';
  for (const Grupo& g : grupos) {
    int& a = *g.desplazamiento;
    for (int i = 0; i < 4; ++i) {
      if (cx != g.letras[i]) continue;
      switch (i) {
        case 0: a = (a + 7) % 64; return kCambiado;
        case 1:
          if (a + 1 >= 64) return kEnSuLimite;
          ++a;
          return kCambiado;
        case 2:
          if (a <= 0) return kEnSuLimite;
          --a;
          return kCambiado;
        default: *g.paso = (*g.paso + 1) % 6; return kCambiado;
      }
    }
  }
  return kCerrar;
}

// Reads keys until one changes the palette or closes the box; a function key is read whole.
Efecto LeerTecla() {
  for (;;) {
    const int cx = getch();
    if (cx == 0) return getch() == pc_keyboard::scan::F5 ? kNuevaPaleta : kCerrar;
    const Efecto efecto = AplicarLetra(cx);
    if (efecto != kEnSuLimite) return efecto;
  }
}

}  // namespace

int VerPaleta() {
  const char* formatos[6] = {"a1: %d", "p1: %d", "a2: %d", "p2: %d", "a3: %d", "p3: %d"};
  char sz[20];
  palettetype pal;
  if (!show_dialog(0, 414, 60, 479, 9, 0)) return 0;
  for (;;) {
    const int valores[6] = {a1, p1, a2, p2, a3, p3};
    for (int k = 0; k < 6; ++k) {
      std::snprintf(sz, sizeof sz, formatos[k], valores[k]);
      outtextxy(5, 419 + 10 * k, sz);
    }
    const Efecto efecto = LeerTecla();
    if (efecto == kCerrar) break;
    if (efecto == kNuevaPaleta) {
      CambiarColoresPaleta(5);
    } else {
      getpalette(&pal);
      programar_paleta_generada(pal);
    }
    // The box stays open: repaint it over the old values, keeping the screen saved under it.
    bar3d(0, 414, 60, 479, 0, 0);
  }
  hide_dialog(0, 414);
  return 1;
}
