// Graphics start-up and the upkeep before every picture.
#include <cstdio>
#include <cstdlib>

#include "graficos.h"

#ifndef CARDIOLUX_DRIVER_DIR
#define CARDIOLUX_DRIVER_DIR ""
#endif

int InicializarGraficos() {
  int CodigoError = 0;
  int ControladorGrafico = VGA;
  int ModoGrafico = VGAHI;
  initgraph(&ControladorGrafico, &ModoGrafico, CARDIOLUX_DRIVER_DIR);
  CodigoError = graphresult();
  if (CodigoError == grOk) {
    gn_max_x = getmaxx();
    gn_max_y = getmaxy();
    // Boxes and grid use fixed coordinates up to 639 and 479, so any other screen size counts as a
    // failed start.
    if (gn_max_x == 639 && gn_max_y == 479) {
      CambiarColoresPaleta(1);
      p_buf = nullptr;
      p_dlg = nullptr;
      return 1;
    }
  }
  std::printf("\n No se encontro la carpeta del controlador BGI\n o no se pudo inicializar correctamente adaptador VGAHI.");
  std::printf("\n %s\n", grapherrormsg(CodigoError));
  std::fflush(stdout);
  return 0;
}

// The first argument asks the routine to set its own starting view and limit; the second selects
// its progressive drawing.
void DibujarFractal(fnc_fractal fnc) {
  clean_graphics();
  reset_graphics();
  fnc(1, 0);
}

// Saved areas are dropped, not put back; nulling the pointers keeps later null tests and frees
// valid.
void clean_graphics() {
  if (p_buf) {
    std::free(p_buf);
    p_buf = nullptr;
    gu_size = 0;
  }
  if (p_dlg) {
    std::free(p_dlg);
    p_dlg = nullptr;
  }
}

void reset_graphics() { gn_GrillaActiva = 0; }
