#include "oracle_mandelbrot.h"

#include <cstddef>

#include "color_de_pasos.h"
#include "globales.h"
#include "graficos.h"
#include "mandel.h"

int oracle_steps(double pos_x, double pos_y, int limit) {
  double iter_x = 0, iter_y = 0;
  int pasos = 0;
  int terminar = 0;
  do {
    const double temp_x = iter_x * iter_x - iter_y * iter_y + pos_x;
    iter_y = iter_x * iter_y * 2.0f + pos_y;
    iter_x = temp_x;
    ++pasos;
    if (iter_x * iter_x + iter_y * iter_y >= 4.0f) terminar = 1;
    if (pasos >= limit) terminar = 1;
  } while (!terminar);
  return pasos;
}

std::vector<uint8_t> oracle_print(double x1, double y1, double x2, double y2, int width, int height,
                                  int limit, int style) {
  const double step_x = width > 1 ? (x2 - x1) / (width - 1) : 0;
  const double step_y = height > 1 ? (y2 - y1) / (height - 1) : 0;
  std::vector<uint8_t> entries(static_cast<size_t>(width) * height);
  for (int p = 0; p < height; ++p)
    for (int k = 0; k < width; ++k) {
      const int steps = oracle_steps(k * step_x + x1, y2 - p * step_y, limit);
      entries[static_cast<size_t>(p) * width + k] =
          static_cast<uint8_t>(steps < limit ? color_de_pasos(steps, style) : 0);
    }
  return entries;
}

int oracle_mandelbrot(int inicializar, int metodo) {
  if (inicializar == 1) {
    gf_x1 = -2.5;
    gf_y1 = -1.2;
    gf_x2 = 0.7;
    gf_y2 = 1.2;
    gn_pasos = 256;
  }
  if (metodo == 0) cleardevice();
  MarcarEnProgreso(1);

  const double paso_x = (gf_x2 - gf_x1) / gn_max_x;
  const double paso_y = (gf_y2 - gf_y1) / gn_max_y;

  for (int q = (metodo == 0) ? 64 : gn_pasos; q <= gn_pasos; q += 64) {
    for (int k = 0; k <= gn_max_x; ++k) {
      for (int p = 0; p <= gn_max_y; ++p) {
        const int pasos = oracle_steps(k * paso_x + gf_x1, gf_y2 - p * paso_y, q);
        if (pasos < q) {
          putpixel(k, p, color_de_pasos(pasos, gn_Estilo));
        } else if (metodo == 1) {
          putpixel(k, p, 0);
        }
      }
      if (kbhit()) {
        const char c = static_cast<char>(getch());
        if (c == 0) getch();
        MarcarEnProgreso(0);
        return 0;
      }
    }
  }
  return 1;
}
