// FRACTAL: start-up, the command loop, the second-key reader and the fractal selection.
#pragma once

// The program: start-up, then the command loop. 1 when start-up failed, 0 after the user left.
// `al_empezar`, when given, runs after the first picture, before the first key is read.
int fractal_main(void (*al_empezar)() = nullptr);

void Archivo(int opc);
int SeleccionarFractal(const char* fractal);
