// The renderer's drawings on a grid of columns x rows, to hold one fractal routine against
// another: a routine draws the same for any gn_max_x/gn_max_y, and small grids keep the plain
// transcription cheap at high limits.
#pragma once

#include <string>
#include <vector>

#include "explorer.h"
#include "globales.h"

namespace drawings {

struct View {
  double x1, y1, x2, y2;
};

struct Drawing {
  const char* name;
  View view;
  int limit, metodo, estilo;
  int columns = 640, rows = 480;
};

// What a drawing leaves that the routines must agree on.
struct Outcome {
  int result;
  explorer::Screen screen;
  long polls;
  bool keys_left;
  int pasos;
  bool operator==(const Outcome& o) const {
    return result == o.result && screen == o.screen && polls == o.polls &&
           keys_left == o.keys_left && pasos == o.pasos;
  }
};

// Each drawing of `sequence` in turn on one screen, with `keys` fed at the start. The screen
// starts with a pattern, so that direct mode must reach every pixel.
Outcome draw(fnc_fractal routine, const std::vector<Drawing>& sequence, const std::string& keys);

// The kernels of the table this processor runs, by name, in the table's order: the
// parameters of the tests run once on each (mandel_kernel_named finds the kernel).
std::vector<std::string> kernel_names();
int hardware_threads();

// The thread count, the kernel and the screen size back to the explorer's own.
void restore_renderer();

}  // namespace drawings
