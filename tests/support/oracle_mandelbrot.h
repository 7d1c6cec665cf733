// The renderer as a plain scalar transcription of its algorithm, kept to check the fast one
// against: every pass from z = 0, one point at a time, putpixel and kbhit as they come.
#pragma once

#include <cstdint>
#include <vector>

// Same arguments, result, globals, pixels, marker and keyboard use as Mandelbrot.
int oracle_mandelbrot(int inicializar, int metodo);

// Steps of the plain iteration from z = 0 for c = (pos_x, pos_y): the first step whose sum
// reaches 4, or `limit` when none before it does.
int oracle_steps(double pos_x, double pos_y, int limit);

// A print of width x height pixels, row by row, in colouring style `style`: column 0 shows x1
// and the last column x2, row 0 y2 and the last row y1; entry 0 where the limit was reached.
std::vector<uint8_t> oracle_print(double x1, double y1, double x2, double y2, int width, int height,
                                  int limit, int style);
