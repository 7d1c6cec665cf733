// The whole state of the explorer: every global, with its value at start in globales.cpp.
#pragma once

#include "tabla_colores.h"

typedef int (*fnc_fractal)(int inicializar, int metodo);

// View and iteration limit.
extern double gf_x1, gf_y1, gf_x2, gf_y2;
extern int gn_pasos;

// Screen.
extern int gn_max_x, gn_max_y;

// Colours.
extern int gn_Estilo;
extern int gn_Paleta;
extern int a1, p1, a2, p2, a3, p3;
extern int t1, t2, t3;
// gzn_color, the default colour table, is shared with the tools (tabla_colores.h).

// Zoom grid.
extern int gn_GrillaActiva, gn_Grilla_x, gn_Grilla_y, gn_LevelZoom, gn_MaxGrilla;
extern int old_x, old_y;

// Saved screen areas.
extern void* p_buf;
extern unsigned gu_size;
extern void* p_dlg;

// Saved slots.
extern int gn_RangoPaleta, gn_RangoFractal;

// Fractal selection.
extern fnc_fractal gpf_fractal;
extern char gs_fractal[15];

// Puts every global back to its value at program load (a second run in the same process
// starts as the first did). Frees nothing: the caller has released the saved areas.
void cargar_valores_iniciales();
