// The redraw and zoom commands: adjust the view and the limit, then call the fractal routine.
#include <cmath>

#include "graficos.h"
#include "modo_profundo.h"

namespace {

// In the renewing palette mode the old picture goes before the new colours show.
void renovar_paleta_modo_6() {
  if (gn_Paleta == 6) {
    cleardevice();
    CambiarColoresPaleta(5);
  }
}

// Widens the view around its centre by the grid level. A view that would stop being finite
// (hundreds of zoom-outs at level 8), or whose edges would no longer be apart, is kept as it
// is: every later picture would be garbage.
void ampliar_vista() {
  if (profundo::ampliar_vista()) return;
  const double dx = gn_LevelZoom * ((gf_x2 - gf_x1) / 2.0f);
  const double dy = gn_LevelZoom * ((gf_y2 - gf_y1) / 2.0f);
  const double x1 = gf_x1 - dx, y1 = gf_y1 - dy, x2 = gf_x2 + dx, y2 = gf_y2 + dy;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !std::isfinite(x2 - x1) || !std::isfinite(y2 - y1) || !(x1 < x2) || !(y1 < y2))
    return;
  gf_x1 = x1;
  gf_y1 = y1;
  gf_x2 = x2;
  gf_y2 = y2;
}

}  // namespace

int Zoom(fnc_fractal fnc) {
  clean_graphics();
  if (gn_GrillaActiva == 0) return 0;
  CalcularCoords();
  renovar_paleta_modo_6();
  reset_graphics();
  if (gn_pasos < 10240) gn_pasos += 256;
  return fnc(0, 0);
}

int ZoomOut(fnc_fractal fnc) {
  clean_graphics();
  reset_graphics();
  ampliar_vista();
  renovar_paleta_modo_6();
  if (gn_pasos > 256) gn_pasos -= 256;
  return fnc(0, 0);
}

int ZoomOutDirecto(fnc_fractal fnc) {
  clean_graphics();
  reset_graphics();
  ampliar_vista();
  renovar_paleta_modo_6();
  return fnc(0, 1);
}

int ZoomAlMinibrot(fnc_fractal fnc) {
  // Where there is none, nothing changes: the grid and the saved areas stay.
  if (!profundo::minibrot_en_el_rectangulo()) return 0;
  clean_graphics();
  renovar_paleta_modo_6();
  reset_graphics();
  if (gn_pasos < 10240) gn_pasos += 256;
  return fnc(0, 0);
}

int Redibujar(fnc_fractal fnc) {
  clean_graphics();
  reset_graphics();
  renovar_paleta_modo_6();
  return fnc(0, 0);
}

void DibujarFractalDirecto(fnc_fractal fnc) {
  clean_graphics();
  if (gn_GrillaActiva == 1) CalcularCoords();
  reset_graphics();
  fnc(0, 1);
}
