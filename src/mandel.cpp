// MANDEL: the renderer. The workers of the renderer core compute the columns ahead; this
// thread paints them in column order, pass by pass, and polls the keyboard after each one,
// so the screen, the marker, the result and the keys read are those of the plain algorithm.
#include "mandel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "globales.h"
#include "graficos.h"
#include "mandel_core.h"
#include "model.h"

namespace {

// Whatever way a drawing ends (a key, its end, the end of the run), the workers stop first.
struct FinDeTrabajo {
  ~FinDeTrabajo() { mandel_core::finish(); }
};

// A key stops the drawing: it is consumed whole, a function or cursor key with both codes.
bool TeclaDetiene() {
  if (!kbhit()) return false;
  const char c = static_cast<char>(getch());
  if (c == 0) getch();
  MarcarEnProgreso(0);
  return true;
}

// Painting writes the drawing model as putpixel would, with one change mark per column.
inline bool EnPantalla(int k, int p) {
  return k >= 0 && k < model::kWidth && p >= 0 && p < model::kHeight;
}

// Direct mode paints every pixel of the column: the colour of its steps, or 0.
void PintarColumnaEntera(int k, int q, const mandel_core::Escapes& e) {
  model::State& s = model::state();
  for (int p = 0; p <= gn_max_y; ++p)
    if (EnPantalla(k, p)) s.pixels[p * model::kWidth + k] = 0;
  for (int i = 0; i < e.count; ++i) {
    const MandelEscape& m = e.begin[i];
    if (m.steps < q && EnPantalla(k, m.row))
      s.pixels[m.row * model::kWidth + k] = static_cast<uint8_t>(color_de_pasos(m.steps, gn_Estilo));
  }
  ++s.generation;
}

// Progressive mode paints each point once, in the first pass whose limit is above its steps;
// the escapes come in order of pass, so a cursor per column finds the new ones.
void PintarNuevos(int k, int q, const mandel_core::Escapes& e, int& cursor) {
  if (cursor >= e.count || e.begin[cursor].steps >= q) return;
  model::State& s = model::state();
  for (; cursor < e.count && e.begin[cursor].steps < q; ++cursor) {
    const MandelEscape& m = e.begin[cursor];
    if (EnPantalla(k, m.row))
      s.pixels[m.row * model::kWidth + k] = static_cast<uint8_t>(color_de_pasos(m.steps, gn_Estilo));
  }
  ++s.generation;
}

}  // namespace

int Mandelbrot(int inicializar, int metodo) {
  if (inicializar == 1) {
    gf_x1 = -2.5;
    gf_y1 = -1.2;
    gf_x2 = 0.7;
    gf_y2 = 1.2;
    gn_pasos = 256;
  }
  if (metodo == 0) cleardevice();
  MarcarEnProgreso(1);

  const double paso_x = (gf_x2 - gf_x1) / gn_max_x;
  const double paso_y = (gf_y2 - gf_y1) / gn_max_y;

  const int primera = (metodo == 0) ? 64 : gn_pasos;
  if (primera > gn_pasos) return 1;
  const int ultima = primera + (gn_pasos - primera) / 64 * 64;
  const int columnas = gn_max_x + 1;
  // Every point takes at least one step, so a limit below 1 paints like a limit of 1.
  mandel_core::start({columnas, gn_max_y + 1, gf_x1, gf_y2, paso_x, paso_y}, std::max(primera, 1),
                     std::max(ultima, 1), metodo == 1 ? 0 : 64);
  FinDeTrabajo fin;

  static std::vector<int> pintados;  // per column: escapes painted so far
  pintados.assign(columnas, 0);

  // q stays a wide int so that the step past the last pass cannot wrap round.
  for (int q = primera; q <= gn_pasos; q += 64) {
    for (int k = 0; k < columnas; ++k) {
      const mandel_core::Escapes e = mandel_core::wait_column(k, std::max(q, 1));
      if (metodo == 1) PintarColumnaEntera(k, q, e);
      else PintarNuevos(k, q, e, pintados[k]);
      if (TeclaDetiene()) return 0;
    }
  }
  return 1;
}
