// Deep mode (cardiolux --deep): the explorer goes on zooming past what doubles tell apart. While
// doubles hold the view every command is the default one, to the bit; past that the view is
// kept in high precision, the commands that compute a view compute it there with the same
// formulas, and the picture is drawn by perturbation. The page's first program has no high
// precision and deep mode is never on there; the page loads its program with deep mode,
// cardiolux-deep, when deep mode is first turned on.
#pragma once

#include <string>
#include <vector>

#include "contenido_slot.h"
#include "texto_dos.h"

namespace profundo {

// Deep mode's highest iteration limit: the limit box doubles it past 30720 up to this (what a
// deep file holds at most).
constexpr int kLimiteProfundo = 1 << 24;
// The highest limit the explorer's own files hold: past it a view is saved as a deep file.
constexpr int kLimiteDeLosArchivos = 32767;

// Turns deep mode on or off: for the next start of the explorer (before start-up), or, from the
// page's deep control, while doubles hold the view.
void encender(bool si);
bool encendido();
// A new run: the view in doubles, nothing said yet.
void reiniciar();
// A zoom kept at the doubles' limit (default mode): the title says so, the first time a run.
void limite_de_los_dobles();
constexpr const char* kLimiteDeLosDoblesEnLaPagina = "límite de los dobles: el modo profundo sigue más allá";
// Whether the view is held in high precision now.
bool activo();
// The view is in doubles again (the default view, a slot the explorer reads).
void olvidar();

// The zoom into the grid's target rectangle, when deep mode computes it (the view past doubles,
// or the doubles' result one they no longer draw): true then, with the view changed or kept
// (too deep to draw). False: the doubles command goes on.
bool calcular_coords();
// The zoom out around the centre by the grid level, when the view is deep: true then.
bool ampliar_vista();
// Key M in deep mode: the view becomes one framing the minibrot of lowest period whose nucleus
// lies in the grid's target rectangle (the whole view while the grid is hidden), at a limit
// that shows its outline; false, with the view as it was and the title saying so, when there
// is none.
bool minibrot_en_el_rectangulo();

// The drawing of a deep view: its passes from `primera` to `ultima` steps, as the column
// pool's start (its columns then come through wait_column).
void empezar(int primera, int ultima, int orden);
// A drawing of the same view at the same limit goes on from what the last one computed; this
// drops that (a benchmark's next drawing starts from nothing).
void descartar_calculos();

// The deep view's edges x1, y1, x2, y2 in decimal, as a deep file holds them (activo() only;
// not in the page's first program).
std::vector<std::string> bordes();

// The coordinates box's lines while the view is deep: its centre with the digits that tell
// its edges apart (over more lines where they are many, as many as the screen holds), its width
// and height; each line at most `ancho` characters.
std::vector<std::string> lineas_coordenadas(int ancho);

// The view in force as a fractal file's text (`v` the values in force): the explorer's own,
// or with every digit of the edges while the view is deep or the limit is past what the
// explorer's files hold. Otherwise the text is the default mode's, byte for byte.
std::string texto_vista(const ValoresFractal& v);
// Whether such a text reads back to the view it holds (a save's check).
bool se_puede_leer(const std::string& texto);

// A fractal file the explorer refuses, read again as the deep readers read it (deep mode
// only): not_needed when none of its edges' lines is longer than the explorer reads (the
// refusal stands), `rechazada` when such a file is no deep view, `demasiado_profunda` when it
// is deeper than the renderer draws, `leida` with `v` the file's values (the edges rounded).
enum class Lectura { no_profunda, rechazada, demasiado_profunda, leida };
Lectura leer(TextoDos& archivo, ValoresFractal& v);
// Once the values of a `leida` file are in force: its view too (in doubles when they draw it).
void tomar_leida();

}  // namespace profundo
