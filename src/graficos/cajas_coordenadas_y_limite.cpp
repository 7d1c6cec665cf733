// The coordinates box and the iteration-limit box.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graficos.h"

int Coordenadas() {
  // Views wider than 9e-06 are shown with 8 significant digits; narrower ones get 20, since their
  // edges differ only in late digits.
  const bool corta = gf_x2 - gf_x1 > 9e-06;
  const char* formatos[4] = {"X1: %+.8g", "Y1: %+.8g", "X2: %+.8g", "Y2: %+.8g"};
  const char* formatos_largos[4] = {"X1: %+.20g", "Y1: %+.20g", "X2: %+.20g", "Y2: %+.20g"};
  const double valores[4] = {gf_x1, gf_y1, gf_x2, gf_y2};
  char sz[4][40];
  int ancho = 0;
  for (int i = 0; i < 4; ++i) {
    std::snprintf(sz[i], sizeof sz[i], corta ? formatos[i] : formatos_largos[i], valores[i]);
    ancho = std::max(ancho, static_cast<int>(std::strlen(sz[i])));
  }
  // Wide enough for the longest line, so that closing the box leaves no trace of it.
  const int x = 5, y = 4;
  // At 8 pixels a character, 17 characters end exactly at 142; a longer line widens the box.
  const int derecha = std::max(corta ? 142 : 235, x + 8 * ancho + 1);
  if (!show_dialog(0, 0, derecha, 45, corta ? 12 : 9, 0)) return 0;
  for (int i = 0; i < 4; ++i) outtextxy(x, y + 10 * i, sz[i]);
  if (getch() == 0) getch();
  hide_dialog(0, 0);
  return 1;
}

void ModificarLimite() {
  char sz[20];
  if (!show_dialog(565, 465, 639, 479, 9, 0)) return;
  for (;;) {
    std::snprintf(sz, sizeof sz, "L: %d", gn_pasos);
    outtextxy(569, 469, sz);
    const int cx = getch();
    if (cx == 'T' || cx == 't') {
      // The test comes before the step, so the limit can pass 30720: from 256 it climbs to 30976
      // and stops there.
      if (gn_pasos < 30720) gn_pasos += 1024;
    } else if (cx == 'Y' || cx == 'y') {
      // Stepping down only from above 1024 keeps the limit positive: 1280 becomes 256, which then
      // stays.
      if (gn_pasos > 1024) gn_pasos -= 1024;
    } else {
      if (cx == 0) getch();
      break;
    }
    // Repaints the inside over the old number without saving the screen again, which would store
    // the box itself.
    bar3d(565, 465, 639, 479, 0, 0);
  }
  hide_dialog(565, 465);
}
