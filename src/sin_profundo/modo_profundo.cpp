// The page's build: deep mode is never on, every command is the default one.
#include "modo_profundo.h"

namespace profundo {

void encender(bool) {}
bool encendido() { return false; }
bool activo() { return false; }
void olvidar() {}
bool calcular_coords() { return false; }
bool ampliar_vista() { return false; }
void empezar(int, int) {}
column_pool::Escapes columna(int, int) { return {nullptr, 0}; }

}  // namespace profundo
