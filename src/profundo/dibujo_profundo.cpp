// Deep mode's drawing: the columns of a deep view, computed by perturbation on the column
// pool's workers as its own are (ahead of the painter of mandel.cpp, in stages that double:
// 1024, 2048, ... the last pass). Each pixel goes on from where the stage before left it, so
// progressive costs about what direct costs; and a drawing of the same view at the same limit
// goes on from what the last one computed, stopped or not.
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "column_pool.h"
#include "deep_renderer.h"
#include "globales.h"
#include "graficos.h"
#include "modo_profundo.h"
#include "vista_profunda.h"

namespace profundo {
namespace {

struct Columna {
  std::vector<int> pasos;            // each row's steps, or kNotStarted / kGoingOn
  std::vector<PerturbPixel> estado;  // where a row going on stands
  int hasta = 0;                     // computed through this step
};

struct Dibujo {
  std::unique_ptr<deep::Renderer> renderer;
  deep::View vista;
  int limite = 0, ancho = 0, alto = 0;
  std::vector<Columna> columnas;
};

Dibujo g;

bool misma_vista(const deep::View& a, const deep::View& b) {
  return mpfr_equal_p(a.x1.get(), b.x1.get()) && mpfr_equal_p(a.y1.get(), b.y1.get()) &&
         mpfr_equal_p(a.x2.get(), b.x2.get()) && mpfr_equal_p(a.y2.get(), b.y2.get());
}

// A stage of column k, on a worker of the column pool.
int calcular(void*, int k, int desde, int hasta, MandelEscape* out) {
  Columna& c = g.columnas[static_cast<size_t>(k)];
  if (c.hasta < hasta) {
    long iteraciones = 0;
    g.renderer->column_pass(k, hasta, c.estado.data(), c.pasos.data(), iteraciones);
    c.hasta = hasta;
  }
  int n = 0;
  for (int p = 0; p < g.alto; ++p) {
    const int s = c.pasos[static_cast<size_t>(p)];
    if (s >= desde && s < hasta && s < g.limite) out[n++] = {s, p};
  }
  return n;
}

}  // namespace

void empezar(int primera, int ultima, int orden) {
  const int limite = std::max(gn_pasos, 1);
  if (!g.renderer || g.limite != limite || g.ancho != ancho() || g.alto != alto() || !misma_vista(g.vista, vista())) {
    // The reference orbit of a high limit takes long: the window goes on answering meanwhile
    // (a key pressed stops the drawing at its first column).
    auto nuevo = [v = vista(), w = ancho(), h = alto(), limite] {
      return std::make_unique<deep::Renderer>(v, w, h, limite);
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    g.renderer = nuevo();  // the one-thread page has no thread beside it
#else
    auto hecho = std::async(std::launch::async, nuevo);
    while (hecho.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) keep_alive();
    g.renderer = hecho.get();
#endif
    g.vista = vista();
    g.limite = limite;
    g.ancho = ancho();
    g.alto = alto();
    const size_t filas = static_cast<size_t>(g.alto);
    g.columnas.assign(static_cast<size_t>(g.ancho),
                      Columna{std::vector<int>(filas, deep::Renderer::kNotStarted),
                              std::vector<PerturbPixel>(filas, PerturbPixel{0, 0}), 0});
  }
  // A stage costs its pixels' stops and starts more than its steps, which the approximation
  // skips: the first ends at 1024, not 64 (the painter's passes below it wait for it).
  column_pool::start_from({calcular, nullptr}, g.ancho, g.alto, std::max(primera, std::min(ultima, 1024)), ultima,
                          orden);
}

void descartar_calculos() { g.renderer.reset(); }

}  // namespace profundo
