/*
 * Copies the zoom grid's globals into a fresh snapshot at each call.
 */
#include "puntero.h"

#include "globales.h"

pointer::Grid estado_para_el_puntero() {
  pointer::Grid g;
  g.box_open = p_dlg != nullptr;
  g.shown = gn_GrillaActiva != 0;
  g.level = gn_LevelZoom;
  g.column = gn_Grilla_x;
  g.row = gn_Grilla_y;
  return g;
}
