// The exit question and the about box.
#include "graficos.h"

#ifndef CARDIOLUX_CONTACT_LINE
#define CARDIOLUX_CONTACT_LINE "Explorador de Mandelbrot"
#endif

int Salir() {
  int ret = 0;
  // If the box cannot open, the answer counts as yes, so the user can still leave.
  if (!show_dialog(215, 225, 430, 255, 12, 0)) return 1;
  outtextxy(220, 230, "¿Seguro que quieres salir?");
  setcolor(9);
  outtextxy(220, 243, "    Si = [ESC] ó [S]");
  const int c = getch();
  if (c == 27 || c == 'S' || c == 's') ret = 1;
  // Function keys send 0 and then a second code; reading both keeps the latter from acting as a
  // command.
  if (c == 0) getch();
  hide_dialog(215, 225);
  return ret;
}

void AcercaDe() {
  if (!show_dialog(220, 225, 420, 255, 12, 0)) return;
  outtextxy(222, 230, "  Cardiolux ");
  setcolor(9);
  outtextxy(222, 243, CARDIOLUX_CONTACT_LINE);
  if (getch() == 0) getch();
  hide_dialog(220, 225);
}
