// What every input must keep through the slot readers, whatever its bytes: checked by the
// fuzzers on each input and by the corpus replay in the tests.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "contenido_slot.h"

namespace slot_oracles {

inline bool misma_paleta(const ValoresPaleta& a, const ValoresPaleta& b) {
  return a.a1 == b.a1 && a.p1 == b.p1 && a.a2 == b.a2 && a.p2 == b.p2 && a.a3 == b.a3 &&
         a.p3 == b.p3;
}

inline bool paleta_en_rango(const ValoresPaleta& v) {
  auto dentro = [](int x, int hasta) { return x >= 0 && x <= hasta; };
  return dentro(v.a1, 63) && dentro(v.a2, 63) && dentro(v.a3, 63) && dentro(v.p1, 5) &&
         dentro(v.p2, 5) && dentro(v.p3, 5);
}

inline bool mismos_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string sin_cr(const std::string& bytes) {
  std::string s;
  for (char ch : bytes)
    if (ch != '\r') s += ch;
  return s;
}

// An accepted palette is in range and reads back the same from what the explorer would write;
// CR bytes never change the verdict.
inline bool paleta_coherente(const std::string& bytes) {
  ValoresPaleta v, sin;
  const bool acepta = leer_paleta(bytes, v);
  if (acepta != leer_paleta(sin_cr(bytes), sin)) return false;
  if (!acepta) return true;
  ValoresPaleta w;
  return misma_paleta(v, sin) && paleta_en_rango(v) && leer_paleta(texto_paleta(v), w) &&
         misma_paleta(v, w);
}

inline bool mismo_fractal(const ValoresFractal& a, const ValoresFractal& b) {
  return std::strcmp(a.nombre, b.nombre) == 0 && mismos_bits(a.x1, b.x1) &&
         mismos_bits(a.y1, b.y1) && mismos_bits(a.x2, b.x2) && mismos_bits(a.y2, b.y2) &&
         misma_paleta(a.paleta, b.paleta) && a.limite == b.limite;
}

// An accepted view is finite with a finite size, its limit 1 to 32767, its palette in range,
// and it reads back bit for bit from what the explorer would write (under the only name it
// writes: a name line may be a 44-character piece, whose line end would read as a line of its
// own); CR bytes change nothing.
inline bool fractal_coherente(const std::string& bytes) {
  ValoresFractal v, sin;
  const bool acepta = leer_fractal(bytes, v);
  if (acepta != leer_fractal(sin_cr(bytes), sin)) return false;
  if (std::strcmp(v.nombre, sin.nombre) != 0) return false;
  if (!acepta) return true;
  const bool vista = std::isfinite(v.x2 - v.x1) && std::isfinite(v.y2 - v.y1) && v.x1 < v.x2 &&
                     v.y1 < v.y2;
  ValoresFractal escrito = v, w;
  std::strcpy(escrito.nombre, "MANDELBROT");
  return mismo_fractal(v, sin) && vista && v.limite >= 1 && v.limite <= 32767 &&
         paleta_en_rango(v.paleta) && leer_fractal(texto_fractal(escrito), w) &&
         mismo_fractal(escrito, w);
}

}  // namespace slot_oracles
