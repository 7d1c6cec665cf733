// What the six slot commands share: slot names, reading and writing slot files, their boxes.
#pragma once

#include <string>

#include "contenido_slot.h"

// A text about slot `c` of range `rango`: formato_0 takes the digit alone (range 0),
// formato_n the range and then the digit ("pal/%c.pal" and "pal/%d%c.pal").
std::string con_slot(const char* formato_0, const char* formato_n, int rango, char c);

// Replaces the slot with `contenido` all at once, creating its directory when missing.
// False on any failure, with its errno in `causa`; the slot that was there is then left as
// it was.
bool escribir_slot(const std::string& nombre, const std::string& contenido, int& causa);

// The save question over the picture: Enter writes the slot; a failed write is then told
// in a box of its own (`aviso`, then the slot's name and why), closed by any key. Contents its own reader would refuse
// (`se_puede_leer` false) fail the same way, and the old slot stays.
void salvar_slot(const std::string& pregunta, const std::string& nombre,
                 const std::string& contenido, const std::string& aviso,
                 bool se_puede_leer = true);

// A notice under a slot's name (`aviso`), with why (`causa`), closed by any key: the box
// grows (leftwards once the screen ends) to fit its longest line, so that closing it leaves no
// trace.
void avisar(const std::string& aviso, const std::string& causa);

// Sets `rango` to the digit `c` and shows the slots it addresses, in a box reaching `derecha`
// whose title is `formato_titulo` with `c` and whose second line starts at `x_desde`.
void rango_slot(char c, int& rango, int derecha, const char* formato_titulo, int x_desde);

// The whole view now in force, as a fractal file holds it.
ValoresFractal fractal_actual();
// A loaded set of palette parameters put into force (mode 5, entries 1 to 15 recoloured at once).
void aplicar_paleta(const ValoresPaleta& v);
