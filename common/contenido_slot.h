// What a palette or fractal slot file holds, read from its bytes and written back as text.
// No globals, no screen: the bytes come from memory or from a stream of an open file.
#pragma once

#include <string>

#include "ondas_color.h"
#include "texto_dos.h"

struct ValoresFractal {
  char nombre[45] = "";  // the name line without its line end
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ValoresPaleta paleta;
  int limite = 0;
};

// True when a palette file passes every test; only then is `v` filled. The file is read only
// as far as its six lines.
bool leer_paleta(TextoDos& archivo, ValoresPaleta& v);
bool leer_paleta(const std::string& bytes, ValoresPaleta& v);

// The name line goes into `v.nombre` whatever follows (empty when there is none): the caller
// selects the fractal by that name, a selection that stays even when the file is refused, and
// accepts the file only when the name is known and this returns true. The other fields are
// filled only when the lines after the name pass every test. The file is read only as far as
// its twelve lines.
bool leer_fractal(TextoDos& archivo, ValoresFractal& v);
bool leer_fractal(const std::string& bytes, ValoresFractal& v);

// The number at the start of `s` as a C89 atof reads it: optional white space (left out) and
// sign, digits with at most one point, an exponent only when digits follow its sign; no hex, no
// "inf" or "nan". It stops at the first character that cannot continue the number; "" when
// there is none, which atof reads as 0.
std::string numero_c89(const char* s);

// The file as the explorer writes it, CR-LF line ends.
std::string texto_paleta(const ValoresPaleta& v);
std::string texto_fractal(const ValoresFractal& v);
