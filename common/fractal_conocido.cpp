#include "fractal_conocido.h"

#include <strings.h>

bool fractal_conocido(const char* fractal) { return strcasecmp(fractal, "MANDELBROT") == 0; }
