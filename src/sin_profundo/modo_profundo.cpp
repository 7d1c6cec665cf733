// The page's first program: deep mode is never on, every command is the default one (the
// page loads cardiolux-deep when deep mode is first turned on).
#include "modo_profundo.h"

#include <utility>

#include "backend.h"

namespace profundo {
namespace {
bool g_dicho = false;
}  // namespace

void encender(bool) {}
bool encendido() { return false; }
bool activo() { return false; }
void reiniciar() { g_dicho = false; }
void limite_de_los_dobles() {
  if (std::exchange(g_dicho, true)) return;
  backend::show_message(kLimiteDeLosDoblesEnLaPagina);
}
void olvidar() {}
bool calcular_coords() { return false; }
bool ampliar_vista() { return false; }
bool minibrot_en_el_rectangulo() { return false; }
void empezar(int, int, int) {}
void descartar_calculos() {}
std::vector<std::string> lineas_coordenadas(int) { return {}; }
std::string texto_vista(const ValoresFractal& v) { return texto_fractal(v); }
bool se_puede_leer(const std::string& texto) {
  ValoresFractal leido;
  return leer_fractal(texto, leido);
}
Lectura leer(TextoDos&, ValoresFractal&) { return Lectura::no_profunda; }
void tomar_leida() {}

}  // namespace profundo
