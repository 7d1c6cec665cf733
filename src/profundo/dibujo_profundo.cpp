// Deep mode's drawing: the columns of a deep view, computed by perturbation as the painter of
// the default mode asks for them (mandel.cpp), a few at once on the column pool's workers.
// Each pixel goes on from where the pass before left it, through stages that double (64, 128,
// 256, ... the last pass), so progressive costs about what direct costs; and a drawing of the
// same view at the same limit goes on from what the last one computed, stopped or not.
#include <algorithm>
#include <memory>
#include <vector>

#include "deep_renderer.h"
#include "globales.h"
#include "graficos.h"
#include "modo_profundo.h"
#include "vista_profunda.h"

namespace profundo {
namespace {

// Columns computed at once: the painter waits for them, the window with it.
constexpr int kColumnasJuntas = 16;

struct Columna {
  std::vector<int> pasos;             // each row's steps, or kNotStarted / kGoingOn
  std::vector<PerturbPixel> estado;   // where a row going on stands
  std::vector<char> dado;             // rows whose steps are known
  std::vector<MandelEscape> escapes;  // the rows that escaped, in order of steps
  int hasta = 0;                      // computed through this step
};

struct Dibujo {
  std::unique_ptr<deep::Renderer> renderer;
  deep::View vista;
  int limite = 0, ancho = 0, alto = 0;
  std::vector<Columna> columnas;
  std::vector<int> etapas;  // the steps the columns are computed through, in turn
};

Dibujo g;

bool misma_vista(const deep::View& a, const deep::View& b) {
  return mpfr_equal_p(a.x1.get(), b.x1.get()) && mpfr_equal_p(a.y1.get(), b.y1.get()) &&
         mpfr_equal_p(a.x2.get(), b.x2.get()) && mpfr_equal_p(a.y2.get(), b.y2.get());
}

// Columns first .. first + count - 1 through `fin` steps, then their new escapes in order.
void calcular(int first, int count, int fin) {
  struct Trabajo {
    int first, fin;
  } trabajo{first, fin};
  column_pool::run_each(count, {[](void* contexto, int i) {
                                  const Trabajo& t = *static_cast<const Trabajo*>(contexto);
                                  Columna& c = g.columnas[static_cast<size_t>(t.first + i)];
                                  if (c.hasta >= t.fin) return;
                                  long iteraciones = 0;
                                  g.renderer->column_pass(t.first + i, t.fin, c.estado.data(), c.pasos.data(),
                                                          iteraciones);
                                  const size_t antes = c.escapes.size();
                                  for (int p = 0; p < g.alto; ++p) {
                                    if (c.dado[p] || c.pasos[p] < 0) continue;
                                    c.dado[p] = 1;
                                    if (c.pasos[p] < g.limite) c.escapes.push_back({c.pasos[p], p});
                                  }
                                  auto por_pasos = [](const MandelEscape& a, const MandelEscape& b) {
                                    return a.steps < b.steps;
                                  };
                                  std::sort(c.escapes.begin() + antes, c.escapes.end(), por_pasos);
                                  std::inplace_merge(c.escapes.begin(), c.escapes.begin() + antes, c.escapes.end(),
                                                     por_pasos);
                                  c.hasta = t.fin;
                                },
                                &trabajo});
}

}  // namespace

void empezar(int primera, int ultima) {
  const int limite = std::max(gn_pasos, 1);
  if (!g.renderer || g.limite != limite || g.ancho != ancho() || g.alto != alto() || !misma_vista(g.vista, vista())) {
    g.renderer = std::make_unique<deep::Renderer>(vista(), ancho(), alto(), limite);
    g.vista = vista();
    g.limite = limite;
    g.ancho = ancho();
    g.alto = alto();
    const size_t filas = static_cast<size_t>(g.alto);
    g.columnas.assign(static_cast<size_t>(g.ancho),
                      Columna{std::vector<int>(filas, deep::Renderer::kNotStarted),
                              std::vector<PerturbPixel>(filas, PerturbPixel{0, 0}), std::vector<char>(filas, 0), {}, 0});
  }
  g.etapas.clear();
  for (int fin = primera;; fin = fin > ultima / 2 ? ultima : 2 * fin) {
    g.etapas.push_back(fin);
    if (fin >= ultima) break;
  }
}

column_pool::Escapes columna(int k, int hasta) {
  Columna& c = g.columnas[static_cast<size_t>(k)];
  if (c.hasta < hasta) {
    const int fin = *std::lower_bound(g.etapas.begin(), g.etapas.end(), hasta);
    calcular(k, std::min(kColumnasJuntas, g.ancho - k), fin);
    keep_alive();
  }
  return {c.escapes.data(), static_cast<int>(c.escapes.size())};
}

}  // namespace profundo
