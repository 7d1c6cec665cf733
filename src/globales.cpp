#include "globales.h"

#include <cstring>

#include "modo_profundo.h"

double gf_x1, gf_y1, gf_x2, gf_y2;
int gn_pasos;
int gn_max_x, gn_max_y;
int gn_Estilo;
int gn_Paleta;
int a1, p1, a2, p2, a3, p3;
int t1, t2, t3;

int gn_GrillaActiva, gn_Grilla_x, gn_Grilla_y, gn_LevelZoom, gn_MaxGrilla;
int old_x, old_y;

void* p_buf;
unsigned gu_size;
void* p_dlg;

int gn_RangoPaleta, gn_RangoFractal;

fnc_fractal gpf_fractal;
char gs_fractal[15];

void cargar_valores_iniciales() {
  gf_x1 = gf_y1 = gf_x2 = gf_y2 = 0;
  gn_pasos = 0;
  gn_max_x = gn_max_y = 0;
  gn_Estilo = 1;
  gn_Paleta = 0;
  a1 = p1 = a2 = p2 = a3 = p3 = 0;
  t1 = t2 = t3 = 0;
  gn_GrillaActiva = 0;
  gn_Grilla_x = 3;
  gn_Grilla_y = 3;
  gn_LevelZoom = 1;
  gn_MaxGrilla = 5;
  old_x = old_y = 0;
  p_buf = nullptr;
  gu_size = 0;
  p_dlg = nullptr;
  gn_RangoPaleta = gn_RangoFractal = 0;
  gpf_fractal = nullptr;
  std::memset(gs_fractal, 0, sizeof gs_fractal);
  profundo::reiniciar();
}
