// The readers and writers of the slot files. A reader keeps every value in locals and hands
// them over only once the whole file has passed.
#include "contenido_slot.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exstr.h"

std::string numero_c89(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  const char* const inicio = s;
  if (*s == '-' || *s == '+') ++s;
  bool cifras = false;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) cifras = true;
  if (*s == '.')
    for (++s; std::isdigit(static_cast<unsigned char>(*s)); ++s) cifras = true;
  if (!cifras) return "";
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '-' || *e == '+') ++e;
    if (std::isdigit(static_cast<unsigned char>(*e))) {
      s = e;
      while (std::isdigit(static_cast<unsigned char>(*s))) ++s;
    }
  }
  return std::string(inicio, s);
}

namespace {

// atof as a C89 library converts; what it reads is plain decimal, which strtod rounds correctly.
double atof_c89(const char* s) {
  const std::string numero = numero_c89(s);
  return numero.empty() ? 0 : std::strtod(numero.c_str(), nullptr);
}

// atol narrowed to signed 16 bits: the low 16 bits of the written number, however long.
int atol16(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  const bool negativo = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  uint16_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = static_cast<uint16_t>(v * 10u + (*s - '0'));
  if (negativo) v = static_cast<uint16_t>(0u - v);
  return static_cast<int16_t>(v);
}

// A line "kk=value": a NUL over the equals sign leaves the key in sz, the value at sz + 3.
// False for a line whose third character is not an equals sign, a short line included.
bool separar_clave(char* sz) {
  if (std::strlen(sz) < 3 || sz[2] != '=') return false;
  sz[2] = '\0';
  return true;
}

struct ClaveEntera {
  const char* clave;
  int bit, minimo, maximo;
  int ValoresPaleta::*campo;
};

const ClaveEntera kClavesPaleta[6] = {
    {"a1", 0x01, 0, 63, &ValoresPaleta::a1}, {"p1", 0x02, 0, 5, &ValoresPaleta::p1},
    {"a2", 0x04, 0, 63, &ValoresPaleta::a2}, {"p2", 0x08, 0, 5, &ValoresPaleta::p2},
    {"a3", 0x10, 0, 63, &ValoresPaleta::a3}, {"p3", 0x20, 0, 5, &ValoresPaleta::p3}};

enum class Clave { ninguna, aceptada, fuera_de_rango };

// One of the six palette keys; out of range leaves the value unheld.
Clave clave_paleta(const char* sz, ValoresPaleta& held, int& flag) {
  for (const ClaveEntera& k : kClavesPaleta) {
    if (strcasecmp(sz, k.clave) != 0) continue;
    const int valor = atol16(sz + 3);
    if (valor < k.minimo || valor > k.maximo) return Clave::fuera_de_rango;
    held.*k.campo = valor;
    flag |= k.bit;
    return Clave::aceptada;
  }
  return Clave::ninguna;
}

}  // namespace

bool leer_paleta(TextoDos& f, ValoresPaleta& v) {
  char sz[15];
  int k = 0, flag = 0;
  ValoresPaleta held;
  while (fgets_dos(sz, sizeof sz, &f) && k < 6) {
    ++k;
    if (!separar_clave(sz)) break;
    if (clave_paleta(sz, held, flag) == Clave::fuera_de_rango) break;
  }
  if (k != 6 || flag != 0x3F || f.fallo()) return false;
  v = held;
  return true;
}

bool leer_fractal(TextoDos& f, ValoresFractal& v) {
  char sz[45];
  v.nombre[0] = '\0';
  if (!ex_fgets(sz, sizeof sz, &f)) return false;
  std::strcpy(v.nombre, sz);
  int k = 0, flag = 0, limite = 0;
  double xx1 = 0, yy1 = 0, xx2 = 0, yy2 = 0;
  ValoresPaleta held;
  double* const dobles[4] = {&xx1, &yy1, &xx2, &yy2};
  const char* const claves_dobles[4] = {"x1", "y1", "x2", "y2"};
  while (fgets_dos(sz, sizeof sz, &f)) {
    ++k;
    if (!separar_clave(sz)) break;
    int i = 0;
    while (i < 4 && strcasecmp(sz, claves_dobles[i]) != 0) ++i;
    if (i < 4) {
      *dobles[i] = atof_c89(sz + 3);
      flag |= 0x40 << i;
    } else {
      const Clave c = clave_paleta(sz, held, flag);
      if (c == Clave::fuera_de_rango) break;
      if (c == Clave::ninguna && strcasecmp(sz, "lm") == 0) {
        limite = atol16(sz + 3);
        flag |= 0x400;
      }
    }
    if (k == 11) break;
  }
  // Infinite or NaN edges, or edges so far apart that the size is not finite, would leave a
  // view that draws garbage: such a file is as bad as any other.
  const bool finita = std::isfinite(xx2 - xx1) && std::isfinite(yy2 - yy1);
  if (k != 11 || flag != 0x7FF || limite < 1 || !(xx1 < xx2) || !(yy1 < yy2) || !finita ||
      f.fallo())
    return false;
  v.x1 = xx1;
  v.y1 = yy1;
  v.x2 = xx2;
  v.y2 = yy2;
  v.paleta = held;
  v.limite = limite;
  return true;
}

bool leer_paleta(const std::string& bytes, ValoresPaleta& v) {
  TextoDos f(bytes);
  return leer_paleta(f, v);
}

bool leer_fractal(const std::string& bytes, ValoresFractal& v) {
  TextoDos f(bytes);
  return leer_fractal(f, v);
}

namespace {

void linea(std::string& out, const char* formato, int valor) {
  char sz[60];
  std::snprintf(sz, sizeof sz, formato, valor);
  out += sz;
}

void linea(std::string& out, const char* formato, double valor) {
  char sz[45];
  std::snprintf(sz, sizeof sz, formato, valor);
  out += sz;
}

}  // namespace

std::string texto_paleta(const ValoresPaleta& v) {
  std::string out;
  linea(out, "a1=%d\r\n", v.a1);
  linea(out, "p1=%d\r\n", v.p1);
  linea(out, "a2=%d\r\n", v.a2);
  linea(out, "p2=%d\r\n", v.p2);
  linea(out, "a3=%d\r\n", v.a3);
  linea(out, "p3=%d\r\n", v.p3);
  return out;
}

std::string texto_fractal(const ValoresFractal& v) {
  std::string out = v.nombre;
  out += "\r\n";
  linea(out, "x1=%.20g\r\n", v.x1);
  linea(out, "y1=%.20g\r\n", v.y1);
  linea(out, "x2=%.20g\r\n", v.x2);
  linea(out, "y2=%.20g\r\n", v.y2);
  out += texto_paleta(v.paleta);
  linea(out, "lm=%d\r\n", v.limite);
  return out;
}
