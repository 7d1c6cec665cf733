// The explorer in a web page. Its slots live under /slots, which the page keeps in the
// browser's storage; a capture is handed to the page as a download. A view shared as a link
// arrives as a fractal file's text and is loaded as F loads a slot; after the exit the page
// may start the explorer again.
#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "backend.h"
#include "captura.h"
#include "column_pool.h"
#include "fractal.h"
#include "graficos.h"
#include "slots.h"
#include "web_page.h"

namespace {

std::string capture_and_download() {
  std::string name, error;
  if (!captura::guardar_pantalla(name, error)) return "no se pudo guardar la captura: " + error;
  MAIN_THREAD_EM_ASM({ Module.cardioluxDownload(UTF8ToString($0)); }, name.c_str());
  return "captura descargada: " + name;
}

std::string current_view() { return texto_fractal(fractal_actual()); }

// The view of the page's link, once: a restart starts where the explorer always starts.
std::string g_shared_view;

void load_shared_view() {
  if (g_shared_view.empty()) return;
  const std::string text = g_shared_view;
  g_shared_view.clear();
  cargar_fractal_de_texto(text);
}

}  // namespace

int main() {
#if !defined(__EMSCRIPTEN_PTHREADS__)
  mandel_set_threads(1);  // one thread: the painting thread computes the columns itself
#endif
  if (chdir("/slots") != 0) return 1;
  backend::set_capture_handler(capture_and_download);
  web_page::set_share_handler(current_view);
  const int size = MAIN_THREAD_EM_ASM_INT({ return lengthBytesUTF8(Module.cardioluxSharedView || "") + 1; });
  std::string shared(static_cast<size_t>(size), '\0');
  MAIN_THREAD_EM_ASM({ stringToUTF8(Module.cardioluxSharedView || "", $0, $1); }, shared.data(), size);
  g_shared_view = shared.c_str();
  for (;;) {
    if (fractal_main(load_shared_view) != 0) return 1;
    web_page::wait_for_restart();
  }
}
