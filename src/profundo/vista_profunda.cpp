// Deep mode's state and the commands that compute a view, in high precision past doubles.
#include "vista_profunda.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <utility>

#include "backend.h"
#include "deep_fractal_text.h"
#include "feature_finder.h"
#include "globales.h"
#include "graficos.h"
#include "modo_profundo.h"

namespace profundo {
namespace {

static_assert(deep_text::kMaxLimit == kLimiteProfundo, "a deep file holds every limit of deep mode");

bool g_encendido = false;
std::optional<deep::View> g_vista;
std::optional<deep::View> g_leida;  // the view of the file just read, until it is in force
bool g_limite_dicho = false;

// The highest period key M searches for.
constexpr int kPeriodoMaximo = 10000;

using deep::BigFloat;

// Bits that hold a command's sums and products of the view's edges exactly: the edges' own,
// and room for the grid's factors (up to 64) and its cells (up to 61).
long bits_de_calculo(const deep::View& v) {
  return std::max({v.x1.bits(), v.y1.bits(), v.x2.bits(), v.y2.bits()}) + 16;
}

// At the bits a 17-digit decimal is read at, so that the view's text holds the doubles' own
// 17 digits.
deep::View de_dobles(double x1, double y1, double x2, double y2) {
  const long bits = deep::decimal_bits(17);
  deep::View v{BigFloat(bits), BigFloat(bits), BigFloat(bits), BigFloat(bits)};
  mpfr_set_d(v.x1.get(), x1, MPFR_RNDN);
  mpfr_set_d(v.y1.get(), y1, MPFR_RNDN);
  mpfr_set_d(v.x2.get(), x2, MPFR_RNDN);
  mpfr_set_d(v.y2.get(), y2, MPFR_RNDN);
  return v;
}

// At the picture's bits, which hold a grid zoom's edges exactly; the text G writes of it reads
// back to the same view within 2^-96 of a pixel.
void fijar(const deep::View& v) {
  const long bits = deep::picture_bits(v, ancho(), alto());
  g_vista = deep::View{v.x1.at(bits), v.y1.at(bits), v.x2.at(bits), v.y2.at(bits)};
  gf_x1 = g_vista->x1.to_double();
  gf_y1 = g_vista->y1.to_double();
  gf_x2 = g_vista->x2.to_double();
  gf_y2 = g_vista->y2.to_double();
}

// The depth a zoom reached, in the title for a moment.
void decir_ancho() {
  BigFloat w(53);
  mpfr_sub(w.get(), g_vista->x2.get(), g_vista->x1.get(), MPFR_RNDN);
  char texto[48];
  mpfr_snprintf(texto, sizeof texto, "ancho %.3Re", w.get());
  backend::show_message(texto);
}

// lo + n d and lo + (n + 4) d, as the grid's target rectangle takes them.
void celda(const BigFloat& lo, const BigFloat& hi, int n, int divisor, long bits, BigFloat& a, BigFloat& b) {
  BigFloat d(bits);
  mpfr_sub(d.get(), hi.get(), lo.get(), MPFR_RNDN);
  mpfr_div_si(d.get(), d.get(), divisor, MPFR_RNDN);
  a = BigFloat(bits);
  b = BigFloat(bits);
  mpfr_mul_si(a.get(), d.get(), n, MPFR_RNDN);
  mpfr_add(a.get(), a.get(), lo.get(), MPFR_RNDN);
  mpfr_mul_si(b.get(), d.get(), 4, MPFR_RNDN);
  mpfr_add(b.get(), b.get(), a.get(), MPFR_RNDN);
}

// lo - L (hi - lo) / 2 and hi + L (hi - lo) / 2.
void ampliado(const BigFloat& lo, const BigFloat& hi, int nivel, long bits, BigFloat& a, BigFloat& b) {
  BigFloat d(bits);
  mpfr_sub(d.get(), hi.get(), lo.get(), MPFR_RNDN);
  mpfr_div_2ui(d.get(), d.get(), 1, MPFR_RNDN);
  mpfr_mul_si(d.get(), d.get(), nivel, MPFR_RNDN);
  a = BigFloat(bits);
  b = BigFloat(bits);
  mpfr_sub(a.get(), lo.get(), d.get(), MPFR_RNDN);
  mpfr_add(b.get(), hi.get(), d.get(), MPFR_RNDN);
}

}  // namespace

const deep::View& vista() { return *g_vista; }
int ancho() { return gn_max_x + 1; }
int alto() { return gn_max_y + 1; }

void encender(bool si) {
  g_encendido = si;
  g_vista.reset();
}
bool encendido() { return g_encendido; }
bool activo() { return g_vista.has_value(); }
void olvidar() { g_vista.reset(); }
void reiniciar() {
  g_vista.reset();
  g_limite_dicho = false;
}

void limite_de_los_dobles() {
  if (std::exchange(g_limite_dicho, true)) return;
#if defined(__EMSCRIPTEN__)
  backend::show_message(kLimiteDeLosDoblesEnLaPagina);
#else
  backend::show_message("límite de los dobles: cardiolux --deep sigue más allá");
#endif
}

bool calcular_coords() {
  if (!g_encendido) return false;
  if (!g_vista) {
    double x1, y1, x2, y2;
    if (objetivo_en_dobles(x1, y1, x2, y2) && deep::doubles_resolve(x1, y1, x2, y2, ancho(), alto())) return false;
  }
  const deep::View base = g_vista ? *g_vista : de_dobles(gf_x1, gf_y1, gf_x2, gf_y2);
  const long bits = bits_de_calculo(base);
  const int divisor = 8 * gn_LevelZoom;
  deep::View nueva;
  celda(base.x1, base.x2, gn_Grilla_x - 1, divisor, bits, nueva.x1, nueva.x2);
  celda(base.y1, base.y2, gn_Grilla_y - 1, divisor, bits, nueva.y1, nueva.y2);
  // Past the finest step the renderer takes, the view is kept, as doubles keep theirs at
  // their limit.
  if (deep::renderable(nueva, ancho(), alto())) fijar(nueva);
  decir_ancho();
  return true;
}

bool ampliar_vista() {
  if (!g_vista) return false;
  const long bits = bits_de_calculo(*g_vista);
  deep::View nueva;
  ampliado(g_vista->x1, g_vista->x2, gn_LevelZoom, bits, nueva.x1, nueva.x2);
  ampliado(g_vista->y1, g_vista->y2, gn_LevelZoom, bits, nueva.y1, nueva.y2);
  const double x1 = nueva.x1.to_double(), y1 = nueva.y1.to_double();
  const double x2 = nueva.x2.to_double(), y2 = nueva.y2.to_double();
  // Out far enough, doubles draw the view again.
  if (x1 < x2 && y1 < y2 && deep::doubles_resolve(x1, y1, x2, y2, ancho(), alto())) {
    gf_x1 = x1, gf_y1 = y1, gf_x2 = x2, gf_y2 = y2;
    g_vista.reset();
    return true;
  }
  fijar(nueva);
  decir_ancho();
  return true;
}

bool minibrot_en_el_rectangulo() {
  const deep::View base = g_vista ? *g_vista : de_dobles(gf_x1, gf_y1, gf_x2, gf_y2);
  const long bits = bits_de_calculo(base);
  deep::View caja = base;
  if (gn_GrillaActiva == 1) {
    const int divisor = 8 * gn_LevelZoom;
    celda(base.x1, base.x2, gn_Grilla_x - 1, divisor, bits, caja.x1, caja.x2);
    celda(base.y1, base.y2, gn_Grilla_y - 1, divisor, bits, caja.y1, caja.y2);
  }
  const long precision = std::max(deep::picture_bits(base, ancho(), alto()), 64L) + 64;
  // The search takes long at high periods: beside the window, which goes on answering.
  deep::Minibrot m;
  auto buscar = [&, start = deep::centre(caja, precision)] {
    return deep::find_minibrot(caja, start, caja, precision, 0, kPeriodoMaximo, m) == deep::MinibrotSearch::found;
  };
  auto hecho = std::async(std::launch::async, buscar);
  while (hecho.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) backend::keep_alive();
  if (!hecho.get()) {
    backend::show_message("ningún minibrot en el rectángulo");
    return false;
  }
  const deep::View nueva = deep::framing(m);
  if (!deep::renderable(nueva, ancho(), alto())) {
    backend::show_message("el minibrot es demasiado profundo");
    return false;
  }
  const double x1 = nueva.x1.to_double(), y1 = nueva.y1.to_double(), x2 = nueva.x2.to_double(), y2 = nueva.y2.to_double();
  if (x1 < x2 && y1 < y2 && deep::doubles_resolve(x1, y1, x2, y2, ancho(), alto())) {
    gf_x1 = x1, gf_y1 = y1, gf_x2 = x2, gf_y2 = y2;
    g_vista.reset();
  } else {
    fijar(nueva);
  }
  gn_pasos = std::max(gn_pasos, std::min(kLimiteProfundo, deep::kOutlineStepsPerPeriod * m.period));
  char texto[64];
  mpfr_snprintf(texto, sizeof texto, "minibrot de periodo %d, tamaño %.3Re", m.period, m.size.get());
  backend::show_message(texto);
  return true;
}

std::vector<std::string> bordes() {
  return {deep::decimal_text(g_vista->x1), deep::decimal_text(g_vista->y1), deep::decimal_text(g_vista->x2),
          deep::decimal_text(g_vista->y2)};
}

std::vector<std::string> lineas_coordenadas(int ancho) {
  const deep::View& v = *g_vista;
  const long bits = bits_de_calculo(v);
  BigFloat cx(bits), cy(bits), w(bits), h(bits);
  mpfr_add(cx.get(), v.x1.get(), v.x2.get(), MPFR_RNDN);
  mpfr_div_2ui(cx.get(), cx.get(), 1, MPFR_RNDN);
  mpfr_add(cy.get(), v.y1.get(), v.y2.get(), MPFR_RNDN);
  mpfr_div_2ui(cy.get(), cy.get(), 1, MPFR_RNDN);
  mpfr_sub(w.get(), v.x2.get(), v.x1.get(), MPFR_RNDN);
  mpfr_sub(h.get(), v.y2.get(), v.y1.get(), MPFR_RNDN);
  // Digits down to a hundredth of the smaller side tell the edges apart.
  auto digitos = [&](const BigFloat& c) {
    const long arriba = mpfr_zero_p(c.get()) ? 0 : mpfr_get_exp(c.get());
    const long abajo = std::min(mpfr_get_exp(w.get()), mpfr_get_exp(h.get()));
    return static_cast<int>(std::max(1L, (arriba - abajo) * 30103 / 100000 + 3));
  };
  auto texto = [](const char* formato, int d, const BigFloat& x) {
    const int n = mpfr_snprintf(nullptr, 0, formato, d, x.get());
    std::string s(static_cast<size_t>(n) + 1, '\0');
    mpfr_snprintf(s.data(), s.size(), formato, d, x.get());
    s.resize(static_cast<size_t>(n));
    return s;
  };
  std::vector<std::string> lineas;
  const size_t sangria = 5;
  // The screen holds this many lines of ten pixels, the box's frame and the last two aside.
  const size_t lineas_por_centro = (static_cast<size_t>(alto()) - 16) / 10 / 2 - 1;
  for (const auto& [nombre, c] : {std::make_pair("CX: ", &cx), std::make_pair("CY: ", &cy)}) {
    std::string numero = texto("%+.*Re", digitos(*c) - 1, *c);
    const size_t caben = static_cast<size_t>(ancho) - sangria;
    std::string prefijo = nombre + std::string(sangria - 4, ' ');
    for (size_t n = 0; !numero.empty(); ++n) {
      if (n + 1 == lineas_por_centro && numero.size() > caben) numero = numero.substr(0, caben - 3) + "...";
      lineas.push_back(prefijo + numero.substr(0, caben));
      numero.erase(0, std::min(caben, numero.size()));
      prefijo = std::string(sangria, ' ');
    }
  }
  lineas.push_back("Ancho: " + texto("%.*Re", 3, w));
  lineas.push_back("Alto:  " + texto("%.*Re", 3, h));
  return lineas;
}

std::string texto_vista(const ValoresFractal& v) {
  if (g_vista) return deep_text::text(v, *g_vista);
  if (v.limite > kLimiteDeLosArchivos) return deep_text::text(v, de_dobles(v.x1, v.y1, v.x2, v.y2));
  return texto_fractal(v);
}

bool se_puede_leer(const std::string& texto) {
  ValoresFractal leido;
  TextoDos archivo(texto);
  deep::View v;
  switch (deep_text::read(archivo, false, leido, v)) {
    case deep_text::Read::not_needed: return leer_fractal(texto, leido);
    case deep_text::Read::refused: return false;
    case deep_text::Read::read: return leido.limite == gn_pasos;
  }
  return false;
}

Lectura leer(TextoDos& archivo, ValoresFractal& v) {
  g_leida.reset();
  if (!g_encendido) return Lectura::no_profunda;
  deep::View d;
  switch (deep_text::read(archivo, false, v, d)) {
    case deep_text::Read::not_needed: return Lectura::no_profunda;
    case deep_text::Read::refused: return Lectura::rechazada;
    case deep_text::Read::read: break;
  }
  if (!deep::renderable(d, ancho(), alto())) return Lectura::demasiado_profunda;
  g_leida = d;
  return Lectura::leida;
}

void tomar_leida() {
  if (!g_leida) return;
  const deep::View d = *g_leida;
  g_leida.reset();
  const double x1 = d.x1.to_double(), y1 = d.y1.to_double(), x2 = d.x2.to_double(), y2 = d.y2.to_double();
  if (x1 < x2 && y1 < y2 && deep::doubles_resolve(x1, y1, x2, y2, ancho(), alto())) {
    gf_x1 = x1, gf_y1 = y1, gf_x2 = x2, gf_y2 = y2;
    g_vista.reset();
    return;
  }
  fijar(d);
}

}  // namespace profundo
