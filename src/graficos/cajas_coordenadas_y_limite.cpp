// The coordinates box and the iteration-limit box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graficos.h"
#include "modo_profundo.h"

namespace {

// The box of a deep view: as wide and as high as its lines, from the top left corner.
int coordenadas_profundas() {
  constexpr int kCaracteres = 76;
  const std::vector<std::string> lineas = profundo::lineas_coordenadas(kCaracteres);
  size_t ancho = 0;
  for (const std::string& l : lineas) ancho = std::max(ancho, l.size());
  const int x = 5, y = 4;
  const int derecha = std::max(142, x + 8 * static_cast<int>(ancho) + 1);
  const int abajo = y + 10 * static_cast<int>(lineas.size()) + 1;
  if (!show_dialog(0, 0, derecha, abajo, 9, 0)) return 0;
  for (size_t i = 0; i < lineas.size(); ++i) outtextxy(x, y + 10 * static_cast<int>(i), lineas[i].c_str());
  if (getch() == 0) getch();
  hide_dialog(0, 0);
  return 1;
}

}  // namespace

int Coordenadas() {
  if (profundo::activo()) return coordenadas_profundas();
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
  const int derecha = std::max(corta ? 142 : 235, x + 8 * ancho + 1);
  if (!show_dialog(0, 0, derecha, 45, corta ? 12 : 9, 0)) return 0;
  for (int i = 0; i < 4; ++i) outtextxy(x, y + 10 * i, sz[i]);
  if (getch() == 0) getch();
  hide_dialog(0, 0);
  return 1;
}

void ModificarLimite() {
  char sz[20];
  // Deep mode's limits reach eight digits: its box is wider to the left.
  const int izquierda = profundo::encendido() ? 535 : 565;
  if (!show_dialog(izquierda, 465, 639, 479, 9, 0)) return;
  for (;;) {
    std::snprintf(sz, sizeof sz, "L: %d", gn_pasos);
    outtextxy(izquierda + 4, 469, sz);
    const int cx = getch();
    if (cx == 'T' || cx == 't') {
      if (gn_pasos < 30720) gn_pasos += 1024;
      else if (profundo::encendido() && gn_pasos < profundo::kLimiteProfundo)
        gn_pasos = std::min(2 * gn_pasos, profundo::kLimiteProfundo);
    } else if (cx == 'Y' || cx == 'y') {
      if (gn_pasos > 30720 && profundo::encendido()) gn_pasos = std::max(gn_pasos / 2, 30720);
      else if (gn_pasos > 1024) gn_pasos -= 1024;
    } else {
      if (cx == 0) getch();
      break;
    }
    bar3d(izquierda, 465, 639, 479, 0, 0);
  }
  hide_dialog(izquierda, 465);
}
