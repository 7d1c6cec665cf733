// The zoom grid: its target rectangle on the screen and the view it stands for.
#include "graficos.h"
#include "modo_profundo.h"

namespace {

struct Marco {
  int left, top, right, bottom;
};

// Each product is formed first, then divided by the level, truncating.
Marco marco_actual() {
  const int c = gn_Grilla_x, r = gn_Grilla_y, L = gn_LevelZoom;
  Marco m;
  m.left = (c == 1) ? 0 : (c - 1) * 80 / L - 1;
  m.right = (c + 3) * 80 / L - 1;
  m.bottom = 479 - (r - 1) * 60 / L;
  m.top = (r == gn_MaxGrilla) ? 0 : 479 - (r + 3) * 60 / L;
  return m;
}

// A hidden grid is only shown; a shown one moves one step when it stays inside 1..M.
int mover(int& posicion, int paso) {
  if (gn_GrillaActiva == 0) {
    DibujarGrilla();
    return 0;
  }
  const int nueva = posicion + paso;
  if (nueva < 1 || nueva > gn_MaxGrilla) return 0;
  posicion = nueva;
  MiniCuadriculado();
  return 1;
}

}  // namespace

void MiniCuadriculado() {
  setcolor(14);
  const Marco m = marco_actual();
  if (p_buf && gn_GrillaActiva == 1) restore_screen(old_x, old_y);
  if (save_screen(m.left, m.top, m.right, m.bottom)) invert_screen(m.left, m.top);
  line(m.left, m.bottom, m.left, m.top);
  line(m.left, m.top, m.right, m.top);
  line(m.right, m.top, m.right, m.bottom);
  line(m.right, m.bottom, m.left, m.bottom);
  old_x = m.left;
  old_y = m.top;
}

int DibujarGrilla() {
  if (gn_GrillaActiva == 0) {
    MiniCuadriculado();
    gn_GrillaActiva = 1;
    return 1;
  }
  if (p_buf) restore_screen(old_x, old_y);
  gn_GrillaActiva = 0;
  return 0;
}

int GrillaIzquierda() { return mover(gn_Grilla_x, -1); }
int GrillaDerecha() { return mover(gn_Grilla_x, +1); }
int GrillaArriba() { return mover(gn_Grilla_y, +1); }
int GrillaAbajo() { return mover(gn_Grilla_y, -1); }

void AumentarZoom() {
  if (gn_GrillaActiva == 0) {
    DibujarGrilla();
    return;
  }
  if (gn_LevelZoom >= 8) return;
  gn_LevelZoom *= 2;
  gn_MaxGrilla = 2 * gn_MaxGrilla + 3;
  DibujarGrilla();
  gn_Grilla_x = 2 * gn_Grilla_x + 1;
  gn_Grilla_y = 2 * gn_Grilla_y + 1;
  DibujarGrilla();
}

void DisminuirZoom() {
  if (gn_GrillaActiva == 0) {
    DibujarGrilla();
    return;
  }
  if (gn_LevelZoom <= 1) return;
  gn_LevelZoom /= 2;
  gn_MaxGrilla = (gn_MaxGrilla - 1) / 2 - 1;
  DibujarGrilla();
  gn_Grilla_x /= 2;
  gn_Grilla_y /= 2;
  if (gn_Grilla_x == 0) gn_Grilla_x = 1;
  if (gn_Grilla_x > gn_MaxGrilla) gn_Grilla_x = gn_MaxGrilla;
  if (gn_Grilla_y == 0) gn_Grilla_y = 1;
  if (gn_Grilla_y > gn_MaxGrilla) gn_Grilla_y = gn_MaxGrilla;
  DibujarGrilla();
}

bool objetivo_en_dobles(double& x1, double& y1, double& x2, double& y2) {
  const double dx = (gf_x2 - gf_x1) / (8 * gn_LevelZoom);
  const double dy = (gf_y2 - gf_y1) / (8 * gn_LevelZoom);
  if (!(dx + dy > 9e-15)) return false;
  x1 = gf_x1 + (gn_Grilla_x - 1) * dx;
  y1 = gf_y1 + (gn_Grilla_y - 1) * dy;
  x2 = x1 + 4 * dx;
  y2 = y1 + 4 * dy;
  // Far from the origin the step test cannot see a rectangle that doubles no longer tell
  // apart: such a zoom is refused like one below the smallest step.
  return x1 < x2 && y1 < y2;
}

void CalcularCoords() {
  if (profundo::calcular_coords()) return;
  double x1, y1, x2, y2;
  if (!objetivo_en_dobles(x1, y1, x2, y2)) {
    profundo::limite_de_los_dobles();
    return;
  }
  gf_x1 = x1;
  gf_y1 = y1;
  gf_x2 = x2;
  gf_y2 = y2;
}
