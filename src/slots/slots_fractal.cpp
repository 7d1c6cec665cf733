// The fractal slots: load, save and the fractal slot range.
#include <cstdio>

#include "abrir_slot.h"
#include "fractal.h"
#include "graficos.h"
#include "modo_profundo.h"
#include "slots.h"

namespace {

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

}  // namespace

void cargar_fractal(char c) {
  const std::string nombre = nombre_fractal(c);
  const int fd = abrir_slot(nombre);
  if (fd < 0) return;
  ValoresFractal v;
  bool aceptado;
  {
    TextoDos archivo(fd);
    aceptado = leer_fractal(archivo, v);
  }
  // Deep mode reads again, in high precision, a file whose edges' lines are too long.
  const int otra = aceptado || !profundo::encendido() ? -1 : abrir_slot(nombre);
  if (otra >= 0) {
    TextoDos archivo(otra);
    ValoresFractal profunda;
    const char* causa = nullptr;
    switch (profundo::leer(archivo, profunda)) {
      case profundo::Lectura::no_profunda: break;
      case profundo::Lectura::rechazada: causa = "no es una vista profunda válida"; break;
      case profundo::Lectura::demasiado_profunda: causa = "la vista es demasiado profunda"; break;
      case profundo::Lectura::leida:
        if (aplicar_fractal(true, profunda, profundo::tomar_leida)) return;
        break;
    }
    if (causa) {
      avisar(con_slot(" ¡Fractal  %c no cargado!", " ¡Fractal %d%c no cargado!", gn_RangoFractal, c),
             nombre + ": " + causa);
      return;
    }
  }
  aplicar_fractal(aceptado, v);
}

int cargar_fractal_de_texto(const std::string& texto) {
  ValoresFractal v;
  const bool aceptado = leer_fractal(texto, v);
  return aplicar_fractal(aceptado, v);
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
