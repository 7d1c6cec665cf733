/*
 * Runs the preparation, whose non-negative result ends the program as exit status; otherwise
 * installs the capture handler before the command loop starts.
 */
#include "arranque.h"
#include "backend.h"
#include "captura.h"
#include "fractal.h"

int main(int argc, char** argv) {
  const int estado = arranque::preparar(argc, argv);
  if (estado >= 0) return estado;
  backend::set_capture_handler(captura::guardar_para_titulo);
  return fractal_main();
}
