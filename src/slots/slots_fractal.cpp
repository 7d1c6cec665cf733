// The fractal slots: load, save and the fractal slot range.
#include <cstdio>
#include <memory>

#include "abrir_slot.h"
#include "fractal.h"
#include "graficos.h"
#include "modo_profundo.h"
#include "slots.h"

namespace {

// The range is read at each call: slot 3 is fra/3.fra in range 0 and fra/23.fra in range 2.
std::string nombre_fractal(char c) { return con_slot("fra/%c.fra", "fra/%d%c.fra", gn_RangoFractal, c); }

// The name line selects the fractal even when the rest of the file is then refused.
// `en_vigor` puts a deep view in force after the doubles.
int aplicar_fractal(bool aceptado, const ValoresFractal& v, void (*en_vigor)() = nullptr) {
  if (!SeleccionarFractal(v.nombre) || !aceptado) return 0;
  gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2;
  profundo::olvidar();
  if (en_vigor) en_vigor();
  gn_pasos = v.limite;
  aplicar_paleta(v.paleta);
  DibujarFractalDirecto(gpf_fractal);
  return 1;
}

// A fractal file from `abrir` (null: nothing to read), read again in high precision by deep
// mode when its edges' lines are too long; the box that says why deep mode refuses it has
// `aviso` over `nombre`.
template <class Abrir>
int cargar(Abrir abrir, const std::string& nombre, const std::string& aviso) {
  ValoresFractal v;
  bool aceptado;
  {
    const std::unique_ptr<TextoDos> archivo = abrir();
    if (!archivo) return 0;
    aceptado = leer_fractal(*archivo, v);
  }
  const std::unique_ptr<TextoDos> otra = aceptado || !profundo::encendido() ? nullptr : abrir();
  if (otra) {
    ValoresFractal profunda;
    const char* causa = nullptr;
    switch (profundo::leer(*otra, profunda)) {
      case profundo::Lectura::no_profunda: break;
      case profundo::Lectura::rechazada: causa = "no es una vista profunda válida"; break;
      case profundo::Lectura::demasiado_profunda: causa = "la vista es demasiado profunda"; break;
      case profundo::Lectura::leida:
        if (aplicar_fractal(true, profunda, profundo::tomar_leida)) return 1;
        break;
    }
    if (causa) {
      avisar(aviso, nombre + ": " + causa);
      return 0;
    }
  }
  return aplicar_fractal(aceptado, v);
}

}  // namespace

void cargar_fractal(char c) {
  const std::string nombre = nombre_fractal(c);
  cargar(
      [&]() -> std::unique_ptr<TextoDos> {
        const int fd = abrir_slot(nombre);
        return fd < 0 ? nullptr : std::make_unique<TextoDos>(fd);
      },
      nombre, con_slot(" ¡Fractal  %c no cargado!", " ¡Fractal %d%c no cargado!", gn_RangoFractal, c));
}

int cargar_fractal_de_texto(const std::string& texto, const std::string& nombre) {
  return cargar([&] { return std::make_unique<TextoDos>(texto); }, nombre, " ¡Fractal no cargado!");
}

ValoresFractal fractal_actual() {
  ValoresFractal v;
  std::snprintf(v.nombre, sizeof v.nombre, "%s", gs_fractal);
  v.x1 = gf_x1, v.y1 = gf_y1, v.x2 = gf_x2, v.y2 = gf_y2;
  v.paleta = paleta_actual();
  v.limite = gn_pasos;
  return v;
}

void salvar_fractal(char c) {
  if (gn_Paleta != 5 && gn_Paleta != 6) CambiarColoresPaleta(5);
  const std::string texto = profundo::texto_vista(fractal_actual());
  salvar_slot(con_slot("  ¿Salvar fractal  %c?", "  ¿Salvar fractal %d%c?", gn_RangoFractal, c),
              nombre_fractal(c), texto,
              con_slot(" ¡Fractal  %c no salvado!", " ¡Fractal %d%c no salvado!", gn_RangoFractal, c),
              profundo::se_puede_leer(texto));
}

void rango_fractal(char c) { rango_slot(c, gn_RangoFractal, 428, "Rango de fractal activo %c", 235); }
