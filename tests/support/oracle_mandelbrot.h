// The renderer as a plain scalar transcription of its algorithm, kept to check the fast one
// against: every pass from z = 0, one point at a time, putpixel and kbhit as they come.
#pragma once

// Same arguments, result, globals, pixels, marker and keyboard use as Mandelbrot.
int oracle_mandelbrot(int inicializar, int metodo);
