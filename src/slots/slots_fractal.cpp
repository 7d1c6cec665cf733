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
int aplicar_fractal(bool aceptado, const ValoresFractal& v) {
  if (!SeleccionarFractal(v.nombre) || !aceptado) return 0;
  gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2;
  profundo::olvidar();
  gn_pasos = v.limite;
  aplicar_paleta(v.paleta);
  DibujarFractalDirecto(gpf_fractal);
  return 1;
}

}  // namespace

void cargar_fractal(char c) {
  const int fd = abrir_slot(nombre_fractal(c));
  if (fd < 0) return;
  TextoDos archivo(fd);
  ValoresFractal v;
  const bool aceptado = leer_fractal(archivo, v);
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
  const std::string texto = texto_fractal(fractal_actual());
  ValoresFractal leido;
  salvar_slot(con_slot("  ¿Salvar fractal  %c?", "  ¿Salvar fractal %d%c?", gn_RangoFractal, c),
              nombre_fractal(c), texto,
              con_slot(" ¡Fractal  %c no salvado!", " ¡Fractal %d%c no salvado!", gn_RangoFractal, c),
              leer_fractal(texto, leido));
}

void rango_fractal(char c) { rango_slot(c, gn_RangoFractal, 428, "Rango de fractal activo %c", 235); }
