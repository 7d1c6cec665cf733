// The explorer in a web page. Its slots live under /slots, which the page keeps in the
// browser's storage; a capture is handed to the page as a download.
#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "backend.h"
#include "captura.h"
#include "column_pool.h"
#include "fractal.h"

namespace {

std::string capture_and_download() {
  std::string name, error;
  if (!captura::guardar_pantalla(name, error)) return "no se pudo guardar la captura: " + error;
  MAIN_THREAD_EM_ASM({ Module.cardioluxDownload(UTF8ToString($0)); }, name.c_str());
  return "captura descargada: " + name;
}

}  // namespace

int main() {
#if !defined(__EMSCRIPTEN_PTHREADS__)
  mandel_set_threads(1);  // one thread: the painting thread computes the columns itself
#endif
  if (chdir("/slots") != 0) return 1;
  backend::set_capture_handler(capture_and_download);
  return fractal_main();
}
