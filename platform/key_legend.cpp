#include "key_legend.h"

#include <cstdlib>
#include <cstring>

#include "font8x8.h"
#include "model.h"
#include "utf8.h"

namespace key_legend {
namespace {

const Line kLines[] = {
    {"Z", "muestra u oculta la rejilla de zoom", "show or hide the zoom grid"},
    {"Flechas", "mueven el rectángulo de la rejilla", "move the grid's target rectangle", "Arrows"},
    {"RePág AvPág", "rejilla más fina / más gruesa", "finer / coarser grid", "PgUp PgDn"},
    {"Intro", "acerca al rectángulo, límite + 256", "zoom into the rectangle, limit + 256", "Enter"},
    {"X", "aleja, límite - 256", "zoom out, limit - 256"},
    {"E", "aleja con el mismo límite, de una pasada", "zoom out, same limit, in one pass"},
    {"Q", "redibuja por pasadas", "redraw in passes"},
    {"R", "redibuja de una pasada", "redraw in one pass"},
    {"I", "vuelve a la vista inicial", "back to the first view"},
    {"C", "muestra las coordenadas", "show the view's corners"},
    {"T Y", "límite: T sube, Y baja; en modo profundo dobla pasado 30720", "limit: T raises, Y lowers; deep mode doubles past 30720"},
    {"M", "en modo profundo: al minibrot del rectángulo", "deep mode: to the minibrot in the rectangle"},
    {"P", "editor de paleta", "palette editor"},
    {"F1 F2 F3 F4", "esquemas de color fijos", "fixed colour schemes"},
    {"F5", "paleta generada nueva", "a new generated palette"},
    {"F6", "anima la paleta hasta otra tecla", "animate the palette until a key"},
    {"F7 F8", "estilo de color 0 o 1", "colouring style 0 or 1"},
    {"F9", "paleta nueva en cada redibujo", "a new palette at each redraw"},
    {"F11", "esta leyenda", "this legend"},
    {"F12", "acerca de", "about"},
    {"G F D + 0-9", "guarda, carga, rango de fractales", "save, load, range of views"},
    {"S L K + 0-9", "guarda, carga, rango de paletas", "save, load, range of palettes"},
    {"Impr Pant", "captura la pantalla (o Ctrl+F5)", "capture the screen (or Ctrl+F5)", "PrtSc"},
    {"Alt+Intro", "pantalla completa", "fullscreen", "Alt+Enter"},
    {"Esc", "salir", "quit"},
    {"Clic", "rejilla; con ella, mueve el rectángulo", "grid; with it shown, move the rectangle", "Click"},
    {"Doble clic", "acerca allí (también rueda arriba)", "zoom in there (wheel up too)", "Double click"},
    {"Clic derecho", "aleja (también rueda abajo)", "zoom out (wheel down too)", "Right click"},
};

constexpr uint32_t kKeyColour = 0xFFFFFF55u, kTextColour = 0xFFFFFFFFu;  // yellow-ish, white
// Descriptions start at x = 16 + 8 * 14 = 128, so key names must stay under 14 characters to leave
// a gap, and 64 characters fit to the right.
constexpr int kLineHeight = 12, kKeyColumn = 14;  // pixels, characters

void text(uint32_t* picture, int x, int y, const char* s, uint32_t colour) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  // Text stops at the last whole cell before the right edge. Nothing checks y: the caller must
  // keep all eight rows inside the picture.
  for (; *p && x + 8 <= model::kWidth; x += 8) {
    uint32_t cp;
    utf8::next_codepoint(p, cp);
    const uint8_t* rows = font8x8::glyph(cp);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (rows[r] & (0x80 >> c)) picture[(y + r) * model::kWidth + x + c] = colour;
  }
}

}  // namespace

void draw(uint32_t* picture, bool english) {
  for (int i = 0; i < model::kWidth * model::kHeight; ++i)
    picture[i] = 0xFF000000u | (picture[i] >> 2 & 0x3F3F3Fu);  // a quarter of the light
  size_t count = 0;
  const Line* all = lines(count);
  int y = 10;
  text(picture, 16, y, english ? "Keys (F11 or any key closes)" : "Teclas (F11 o cualquier tecla cierra)",
       kTextColour);
  for (size_t i = 0; i < count && y + 2 * kLineHeight <= model::kHeight; ++i) {
    y += i == 0 ? 2 * kLineHeight : kLineHeight;
    text(picture, 16, y, all[i].keys_in(english), kKeyColour);
    text(picture, 16 + 8 * kKeyColumn, y, english ? all[i].english : all[i].spanish, kTextColour);
  }
}

const char* title_hint(bool english) {
  return english ? "F11: key legend" : "F11: leyenda de teclas";
}

const Line* lines(size_t& count) {
  count = sizeof kLines / sizeof kLines[0];
  return kLines;
}

bool english(const char* language) {
  if (!language || std::strncmp(language, "en", 2) != 0) return false;
  // Two matching characters guarantee that index 2 is at worst the terminator. "en_US.UTF-8" and
  // "en:es" pass, "eng" does not, and "es:en" fails because only the first entry of a list counts.
  const char next = language[2];
  return next == '\0' || next == '_' || next == '-' || next == '.' || next == '@' || next == ':';
}

bool english_desktop() {
  // LANGUAGE is a list, and counts only where a locale is set at all.
  auto set = [](const char* name) {
    // A variable set to nothing counts as unset, so the search goes on to the next one.
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
  };
  const char* locale = set("LC_ALL");
  if (!locale) locale = set("LC_MESSAGES");
  if (!locale) locale = set("LANG");
  const char* list = set("LANGUAGE");
  // With LANG=C the list is ignored and "C" gives Spanish, as does having no locale at all, since
  // english takes null as false.
  if (list && locale && std::strcmp(locale, "C") != 0 && std::strcmp(locale, "POSIX") != 0)
    return english(list);
  return english(locale);
}

}  // namespace key_legend
