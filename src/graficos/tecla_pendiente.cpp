// The keyboard test of long work (a drawing, the palette animation).
#include "graficos.h"

int consumir_tecla_pendiente() {
  if (!kbhit()) return 0;
  // A function or cursor key is read whole, so no half of it reaches another reader.
  if (static_cast<char>(getch()) == 0) getch();
  return 1;
}
