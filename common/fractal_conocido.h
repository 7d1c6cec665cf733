// The fractal names a fractal file may carry: the explorer selects the fractal by it, and the
// batch tools refuse a file whose name the explorer would not select.
#pragma once

// Whether SeleccionarFractal would take this name.
bool fractal_conocido(const char* fractal);
