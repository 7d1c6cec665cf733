#include "arranque.h"
#include "captura.h"
#include "fractal.h"
#include "window_capture.h"

int main(int argc, char** argv) {
  const int estado = arranque::preparar(argc, argv);
  if (estado >= 0) return estado;
  window_capture::set_handler(captura::guardar_para_titulo);
  return fractal_main();
}
