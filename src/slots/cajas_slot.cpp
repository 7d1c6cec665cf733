// The boxes of the slot commands: the save question, the notice of a failed save, the range box.
#include <cstdio>

#include "graficos.h"
#include "slots.h"

namespace {

void avisar_no_salvado(const std::string& aviso) {
  if (!show_dialog(220, 225, 420, 255, 12, 0)) return;
  outtextxy(225, 230, aviso.c_str());
  setcolor(9);
  outtextxy(225, 243, "    Pulsa una tecla");
  if (getch() == 0) getch();
  hide_dialog(220, 225);
}

}  // namespace

void salvar_slot(const std::string& pregunta, const std::string& nombre,
                 const std::string& contenido, const std::string& aviso, bool se_puede_leer) {
  if (!show_dialog(220, 225, 420, 255, 12, 0)) return;
  outtextxy(225, 230, pregunta.c_str());
  setcolor(9);
  outtextxy(225, 243, "      Si = [ENTER]");
  const int tecla = getch();
  const bool fallo = tecla == 13 && (!se_puede_leer || !escribir_slot(nombre, contenido));
  if (tecla == 0) getch();
  hide_dialog(220, 225);
  if (fallo) avisar_no_salvado(aviso);
}

void rango_slot(char c, int& rango, int derecha, const char* formato_titulo, int x_desde) {
  const int n1 = c - '0';
  if (n1 < 0 || n1 > 9) return;
  if (!show_dialog(220, 225, derecha, 255, 12, 0)) return;
  rango = n1;
  char sz[40];
  std::snprintf(sz, sizeof sz, formato_titulo, c);
  outtextxy(225, 230, sz);
  setcolor(9);
  std::snprintf(sz, sizeof sz, " Desde: %d   Hasta: %d", 10 * n1, 10 * n1 + 9);
  outtextxy(x_desde, 243, sz);
  if (getch() == 0) getch();
  hide_dialog(220, 225);
}
