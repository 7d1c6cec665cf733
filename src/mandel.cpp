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

// Direct mode paints every pixel of the column: the colour of its steps, or 0.
void PintarColumnaEntera(int k, int q, const mandel_core::Escapes& e) {
  model::State& s = model::state();
  const int filas = std::min(gn_max_y + 1, model::kHeight);
  if (k >= model::kWidth) return;
  for (int p = 0; p < filas; ++p) s.pixels[p * model::kWidth + k] = 0;
  for (int i = 0; i < e.count; ++i) {
    const MandelEscape& m = e.begin[i];
    if (m.steps < q && m.row < filas)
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
                     std::max(ultima, 1));
  FinDeTrabajo fin;

  // Progressive mode paints each point once, in the first pass whose limit is above its
  // steps; the escapes come sorted by steps, so a cursor per column finds the new ones.
  static std::vector<int> pintados;
  pintados.assign(columnas, 0);

  // q stays a wide int so that the step past the last pass cannot wrap round.
  for (int q = primera; q <= gn_pasos; q += 64) {
    for (int k = 0; k < columnas; ++k) {
      const mandel_core::Escapes e = mandel_core::wait_column(k, std::max(q, 1));
      if (metodo == 1) {
        PintarColumnaEntera(k, q, e);
      } else {
        int& i = pintados[k];
        for (; i < e.count && e.begin[i].steps < q; ++i)
          putpixel(k, e.begin[i].row, color_de_pasos(e.begin[i].steps, gn_Estilo));
      }
      if (TeclaDetiene()) return 0;
    }
  }
  return 1;
}
