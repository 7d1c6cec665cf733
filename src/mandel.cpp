// MANDEL: the renderer. The column pool computes the columns ahead (on its workers, and on
// this thread when it would wait), or deep mode computes a deep view's by perturbation; this
// thread paints them in column order, pass by pass, and polls the keyboard after each one, so
// the screen, the marker, the result and the keys read are those of the plain algorithm.
#include "mandel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "color_de_pasos.h"
#include "column_pool.h"
#include "globales.h"
#include "graficos.h"
#include "model.h"
#include "modo_profundo.h"

namespace {

// Whatever way a drawing ends (a key, its end, the end of the run), the workers stop first.
struct FinDeTrabajo {
  ~FinDeTrabajo() { column_pool::finish(); }
};

// A key stops the drawing; it is consumed whole.
bool TeclaDetiene() {
  if (!consumir_tecla_pendiente()) return false;
  MarcarEnProgreso(0);
  return true;
}

// Painting writes the drawing model as putpixel would (off-screen pixels are dropped), with
// one change mark per column; the entries come from a table by steps made for each drawing.
struct Pintor {
  const uint8_t* color;  // entry by steps, up to the limit
  int filas;             // rows on the screen

  uint8_t* Inicio(int k) const {
    return k >= 0 && k < model::kWidth ? model::state().pixels.data() + k : nullptr;
  }

  // The single pass of direct mode paints the points that escaped, and with `fondo` every
  // other pixel of the column in entry 0.
  void Columna(int k, int q, const column_pool::Escapes& e, bool fondo) const {
    uint8_t* const columna = Inicio(k);
    if (!columna) return;
    for (int p = 0; fondo && p < filas; ++p) columna[p * model::kWidth] = 0;
    for (const MandelEscape *m = e.begin, *fin = e.begin + e.count; m != fin; ++m)
      if (m->steps < q && m->row < filas) columna[m->row * model::kWidth] = color[m->steps];
    ++model::state().generation;
  }

  // Progressive mode paints each point once, in the first pass whose limit is above its
  // steps; the escapes come in order of pass, so a cursor per column finds the new ones.
  void Nuevos(int k, int q, const column_pool::Escapes& e, int& cursor) const {
    const MandelEscape *m = e.begin + cursor, *const fin = e.begin + e.count;
    if (m == fin || m->steps >= q) return;
    uint8_t* const columna = Inicio(k);
    for (; m != fin && m->steps < q; ++m)
      if (columna && m->row < filas) columna[m->row * model::kWidth] = color[m->steps];
    cursor = static_cast<int>(m - e.begin);
    ++model::state().generation;
  }
};

}  // namespace

int Mandelbrot(int inicializar, int metodo) {
  if (inicializar == 1) {
    gf_x1 = -2.5;
    gf_y1 = -1.2;
    gf_x2 = 0.7;
    gf_y2 = 1.2;
    gn_pasos = 256;
    profundo::olvidar();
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
  const bool profundo = profundo::activo();
  if (profundo)
    profundo::empezar(std::max(primera, 1), std::max(ultima, 1), metodo == 0 ? 64 : 0);
  else
    column_pool::start({columnas, gn_max_y + 1, gf_x1, gf_y2, paso_x, paso_y}, std::max(primera, 1),
                       std::max(ultima, 1), metodo == 0 ? 64 : 0);
  FinDeTrabajo fin;

  static std::vector<int> pintados;  // per column: escapes painted so far
  pintados.assign(columnas, 0);
  static std::vector<uint8_t> colores;
  colores.resize(std::max(ultima, 1) + 1);
  for (int pasos = 1; pasos < static_cast<int>(colores.size()); ++pasos)
    colores[pasos] = static_cast<uint8_t>(color_de_pasos(pasos, gn_Estilo));
  const Pintor pintor{colores.data(), std::min(gn_max_y + 1, model::kHeight)};

  // q stays a wide int so that the step past the last pass cannot wrap round.
  for (int q = primera; q <= gn_pasos; q += 64) {
    for (int k = 0; k < columnas; ++k) {
      const column_pool::Escapes e = column_pool::wait_column(k, std::max(q, 1), keep_alive);
      if (metodo == 0) pintor.Nuevos(k, q, e, pintados[k]);
      else pintor.Columna(k, q, e, metodo == 1);
      if (TeclaDetiene()) return 0;
    }
  }
  return 1;
}
