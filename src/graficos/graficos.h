// GRAFICOS: graphics start-up and upkeep, the progress marker, the dialog machinery and the
// boxes, the palettes, the zoom grid, the redraw and zoom commands and the slot commands
// (whose files are src/slots/).
#pragma once

#include <string>

#include "globales.h"
#include "graphics.h"
#include "ondas_color.h"

// Start-up and upkeep.
int InicializarGraficos();
void DibujarFractal(fnc_fractal fnc);
void clean_graphics();
void reset_graphics();
void MarcarEnProgreso(int opc);

// 1 when a key was waiting: it is consumed whole, both codes of a function or cursor key.
int consumir_tecla_pendiente();

// Dialog boxes and saved screen areas.
int show_dialog(int x1, int y1, int x2, int y2, int borde_color, int color);
void hide_dialog(int x1, int y1);
int save_screen(int x1, int y1, int x2, int y2);
void restore_screen(int x1, int y1);
void invert_screen(int x1, int y1);

// Exit confirmation and about box.
int Salir();
void AcercaDe();

// Palettes: fixed schemes (modes 1 to 4) and generated palettes (mode 5).
void CambiarColoresPaleta(int opc);
// The palette parameters now in force.
ValoresPaleta paleta_actual();
void GetColor(int k);
// Sets entry i to (r, g, b) through the colour register the palette record names for it.
void fijar_entrada(const palettetype& pal, int i, int r, int g, int b);
// Entries 1 to 15 from the colour waves of the current palette parameters.
void programar_paleta_generada(const palettetype& pal);

// Palette editor box (key P) and palette animation (F6).
int VerPaleta();
void PsycoPaleta();

// Zoom grid.
void MiniCuadriculado();
int DibujarGrilla();
int GrillaIzquierda();
int GrillaDerecha();
int GrillaArriba();
int GrillaAbajo();
void AumentarZoom();
void DisminuirZoom();
void CalcularCoords();
// The grid's target rectangle in doubles, as CalcularCoords takes it; false when the grid
// step has become too small for the arithmetic (the view is then kept).
bool objetivo_en_dobles(double& x1, double& y1, double& x2, double& y2);

// Redraw and zoom commands.
int Zoom(fnc_fractal fnc);
int ZoomOut(fnc_fractal fnc);
int ZoomOutDirecto(fnc_fractal fnc);
// Deep mode's key M: the minibrot in the grid's target rectangle, drawn as Enter draws.
int ZoomAlMinibrot(fnc_fractal fnc);
int Redibujar(fnc_fractal fnc);
void DibujarFractalDirecto(fnc_fractal fnc);

// Coordinates and iteration-limit boxes.
int Coordenadas();
void ModificarLimite();

// Saved slots: palette and fractal files (the digit '0' to '9' with the current range).
void cargar_paleta(char c);
void salvar_paleta(char c);
void rango_paleta(char c);
void cargar_fractal(char c);
// Loads a fractal file's text as F loads the slot (a view shared as a link), writing no slot;
// 1 when the view was taken. A deep view deep mode refuses is named `nombre` in the box.
int cargar_fractal_de_texto(const std::string& texto, const std::string& nombre);
void salvar_fractal(char c);
void rango_fractal(char c);
