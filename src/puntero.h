// What the pointer's translation reads of the explorer (platform/pointer.h).
#pragma once

#include "pointer.h"

// The zoom grid as it stands, and whether a box is open: a box (the palette editor too) keeps
// the screen under it in p_dlg from the moment it is shown until it is hidden, so p_dlg is set
// exactly while a box reads its own keys.
pointer::Grid estado_para_el_puntero();
