// The palette slots: load, save and the palette slot range.
#include "abrir_slot.h"
#include "graficos.h"
#include "slots.h"

namespace {

std::string nombre_paleta(char c) { return con_slot("pal/%c.pal", "pal/%d%c.pal", gn_RangoPaleta, c); }

}  // namespace

void aplicar_paleta(const ValoresPaleta& v) {
  a1 = v.a1, p1 = v.p1, a2 = v.a2, p2 = v.p2, a3 = v.a3, p3 = v.p3;
  palettetype pal;
  // The palette in force is fetched first, so the recolouring starts from it and not from an
  // uninitialised struct.
  getpalette(&pal);
  programar_paleta_generada(pal);
  gn_Paleta = 5;
}

void cargar_paleta(char c) {
  const int fd = abrir_slot(nombre_paleta(c));
  if (fd < 0) return;
  TextoDos archivo(fd);
  ValoresPaleta v;
  // A refused file leaves the current parameters and scheme alone; the stream closes fd on this
  // return too.
  if (!leer_paleta(archivo, v)) return;
  aplicar_paleta(v);
}

void salvar_paleta(char c) {
  // Unlike the fractal save, this one does not switch schemes: outside 5 and 6 no box appears.
  if (gn_Paleta != 5 && gn_Paleta != 6) return;
  salvar_slot(con_slot("  ¿Salvar paleta  %c?", "  ¿Salvar paleta %d%c?", gn_RangoPaleta, c),
              nombre_paleta(c), texto_paleta(paleta_actual()),
              con_slot(" ¡Paleta  %c no salvada!", " ¡Paleta %d%c no salvada!", gn_RangoPaleta, c));
}

void rango_paleta(char c) { rango_slot(c, gn_RangoPaleta, 420, "Rango de paleta activa %c", 229); }
