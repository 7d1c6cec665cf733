// The explorer in a web page (and, with deep mode, cardiolux-deep, which the page loads when
// deep mode is first turned on). Its slots live under /slots, which the page keeps in the
// browser's storage; a capture is handed to the page as a download. A view shared as a link
// arrives as a fractal file's text and is loaded as F loads a slot, then shown in the colours
// it was shared in; after the exit the page may start the explorer again.
#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "backend.h"
#include "captura.h"
#include "fractal.h"
#include "graficos.h"
#include "modo_profundo.h"
#include "slots.h"
#include "web_page.h"

namespace {

// What the page says is in its browser's language.
bool page_in_english() { return MAIN_THREAD_EM_ASM_INT({ return Module.cardioluxEnglish ? 1 : 0; }) != 0; }

std::string capture_and_download() {
  std::string name, error;
  const bool english = page_in_english();
  if (!captura::guardar_pantalla(name, error))
    return english ? "the capture could not be saved" : "no se pudo guardar la captura: " + error;
  MAIN_THREAD_EM_ASM({ Module.cardioluxDownload(UTF8ToString($0)); }, name.c_str());
  return (english ? "capture downloaded: " : "captura descargada: ") + name;
}

// A link's colours: the fixed scheme shown (1 to 4), or 5 for the palette of the waves.
constexpr const char* kEsquema = "pm=";

// The view as a fractal file's text (with every digit of a deep view), then the colour scheme
// on a line of its own, past the twelve lines the file's reader takes.
std::string current_view() {
  const int esquema = gn_Paleta >= 1 && gn_Paleta <= 4 ? gn_Paleta : 5;
  return profundo::texto_vista(fractal_actual()) + kEsquema + std::to_string(esquema) + "\r\n";
}

// The deep control: deep mode on, or off while doubles hold the view and the explorer's files
// its limit (else it stays on, and the page says why). The page learns where it stands.
void toggle_deep() {
  const bool english = page_in_english();
  const char* said = "";
  if (!profundo::encendido()) {
    profundo::encender(true);
    said = english ? "deep mode on" : "modo profundo activado";
  } else if (profundo::activo() || gn_pasos > profundo::kLimiteDeLosArchivos) {
    said = english ? "deep mode stays on: doubles do not hold this view"
                   : "el modo profundo sigue: la vista no cabe en dobles";
  } else {
    profundo::encender(false);
    said = english ? "deep mode off" : "modo profundo desactivado";
  }
  MAIN_THREAD_EM_ASM({ Module.cardioluxDeepState($0, UTF8ToString($1)); }, profundo::encendido() ? 1 : 0, said);
}

// The view of the page's link, once: a restart starts where the explorer always starts.
std::string g_shared_view;

// Loaded as F loads a slot, then coloured as it was shown: in its fixed scheme, or, for a link
// without one whose waves were never generated (all 0), in the default table, as the explorer
// shows such a view before F5.
void load_shared_view() {
  if (g_shared_view.empty()) return;
  const std::string text = g_shared_view;
  g_shared_view.clear();
  if (!cargar_fractal_de_texto(text, page_in_english() ? "link" : "enlace")) return;
  const auto at = text.find(std::string("\n") + kEsquema);
  int esquema = at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 1 + std::char_traits<char>::length(kEsquema));
  const ValoresPaleta w = paleta_actual();
  if (esquema == 0 && w.a1 == 0 && w.p1 == 0 && w.a2 == 0 && w.p2 == 0 && w.a3 == 0 && w.p3 == 0) esquema = 1;
  if (esquema >= 1 && esquema <= 4) CambiarColoresPaleta(esquema);
}

}  // namespace

int main() {
  if (chdir("/slots") != 0) return 1;
  backend::set_capture_handler(capture_and_download);
  web_page::set_share_handler(current_view);
  // The program with deep mode (cardiolux-deep) starts with it on where the page asks.
  profundo::encender(MAIN_THREAD_EM_ASM_INT({ return Module.cardioluxDeep ? 1 : 0; }) != 0);
  web_page::set_deep_handler(toggle_deep);
  const int size = MAIN_THREAD_EM_ASM_INT({ return lengthBytesUTF8(Module.cardioluxSharedView || "") + 1; });
  std::string shared(static_cast<size_t>(size), '\0');
  MAIN_THREAD_EM_ASM({ stringToUTF8(Module.cardioluxSharedView || "", $0, $1); }, shared.data(), size);
  g_shared_view = shared.c_str();
  for (;;) {
    if (fractal_main(load_shared_view) != 0) return 1;
    web_page::wait_for_restart();
  }
}
