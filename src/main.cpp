#include "capture.h"
#include "fractal.h"
#include "window_capture.h"

int main() {
  window_capture::set_handler(capture::save_screen_for_title);
  return fractal_main();
}
