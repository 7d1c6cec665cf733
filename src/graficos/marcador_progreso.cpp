// The progress marker of a drawing, in the top-right corner: "0" while it runs, "X" once a
// key has stopped it.
#include <cstring>

#include "graficos.h"

void MarcarEnProgreso(int opc) {
  char sz[5];
  setfillstyle(SOLID_FILL, 0);
  if (opc == 1) {
    std::strcpy(sz, "0");
    setcolor(15);
  } else {
    std::strcpy(sz, "X");
    setcolor(7);
  }
  bar3d(629, 0, 639, 12, 0, 0);
  outtextxy(631, 3, sz);
}
