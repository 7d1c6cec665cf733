// The boxes of the slot commands: the save question, the notice of a failed save, the range box.
#include <algorithm>
#include <cstdio>

#include "graficos.h"
#include "razon.h"
#include "slots.h"

namespace {

constexpr int kCeldasMaximas = 78;  // of a line across the whole screen

// Screen cells of a UTF-8 text: one per character.
int celdas(const std::string& s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

}  // namespace

void avisar(const std::string& aviso, const std::string& causa) {
  std::string linea = causa;
  while (celdas(linea) > kCeldasMaximas) {
    while ((linea.back() & 0xC0) == 0x80) linea.pop_back();  // the character's tail
    linea.pop_back();
  }
  const int ancho = std::max(celdas(aviso), celdas(linea));
  const int x1 = std::max(0, std::min(220, 629 - 8 * ancho));
  const int x2 = std::max(420, x1 + 9 + 8 * ancho);
  if (!show_dialog(x1, 225, x2, 268, 12, 0)) return;
  outtextxy(x1 + 5, 230, aviso.c_str());
  outtextxy(x1 + 5, 243, linea.c_str());
  setcolor(9);
  outtextxy(x1 + 5, 256, "    Pulsa una tecla");
  if (getch() == 0) getch();
  hide_dialog(x1, 225);
}

void salvar_slot(const std::string& pregunta, const std::string& nombre,
                 const std::string& contenido, const std::string& aviso, bool se_puede_leer) {
  if (!show_dialog(220, 225, 420, 255, 12, 0)) return;
  outtextxy(225, 230, pregunta.c_str());
  setcolor(9);
  outtextxy(225, 243, "      Si = [ENTER]");
  const int tecla = getch();
  int causa = 0;
  const bool fallo = tecla == 13 && (!se_puede_leer || !escribir_slot(nombre, contenido, causa));
  if (tecla == 0) getch();
  hide_dialog(220, 225);
  if (fallo)
    avisar(aviso, nombre + ": " + (se_puede_leer ? razon(causa) : "esta vista no se podría cargar"));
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
