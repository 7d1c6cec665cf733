#include "ondas_color.h"

namespace {

int onda(int desplazamiento, int paso, int k) {
  const int v = ((k - 1) * paso + desplazamiento) % 128;
  return v >= 64 ? 127 - v : v;
}

}  // namespace

ColorOnda color_de_ondas(const ValoresPaleta& v, int k) {
  return {onda(v.a1, v.p1, k), onda(v.a2, v.p2, k), onda(v.a3, v.p3, k)};
}
