#include "captura.h"
#include "fractal.h"
#include "window_capture.h"

int main() {
  window_capture::set_handler(captura::guardar_para_titulo);
  return fractal_main();
}
