// The palette animation: the generated colours rotate through the entries (style 0) or
// the wave offsets morph phase by phase (style 1), until a key.
#include "graficos.h"
#include "pc_random.h"

namespace {

// One rotation frame: entry k takes the wave colour of entry k + 1 + p (mod 15).
// False when a key ended the animation.
bool CuadroRotacion(const palettetype& pal, int& p) {
  for (int k = 15; k >= 1; --k) {
    GetColor((k + p) % 15 + 1);
    fijar_entrada(pal, k, t1, t2, t3);
  }
  if (consumir_tecla_pendiente()) return false;
  delay(450);
  // 225 frames are a whole number of 15-frame turns: the wrap shows no jump.
  p = p >= 224 ? 0 : p + 1;
  return true;
}

// Moves an offset by b towards 63 (sube) or 0; true once it is there.
bool Avanzar(int& valor, int sube, int b) {
  if (sube) {
    valor = valor + b < 64 ? valor + b : 63;
    return valor == 63;
  }
  valor = valor - b > 0 ? valor - b : 0;
  return valor == 0;
}

// One morph phase: two offsets walk to an end of their range, then the waves get new steps.
// False when a key ended the animation.
bool FaseMorph(const palettetype& pal) {
  const int p = pc_random::rand() % 3;
  const int b = pc_random::rand() % 3 + 2;
  int salir1 = 0, salir2 = 0;
  int* const pares[3][2] = {{&a1, &a3}, {&a3, &a2}, {&a2, &a1}};
  int& primero = *pares[p][0];
  int& segundo = *pares[p][1];
  const int b1 = primero < 31 ? 1 : 0;
  const int b2 = segundo < 31 ? 1 : 0;
  do {
    if (Avanzar(primero, b1, b)) salir1 = 1;
    if (Avanzar(segundo, b2, b)) salir2 = 1;
    programar_paleta_generada(pal);
    delay(750);
    // Tested only here, so the colours shown always match the parameters left behind.
    if (consumir_tecla_pendiente()) return false;
  } while (!salir1 || !salir2);
  // Choice 0 renews all three steps, choice 1 the green and blue, choice 2 the blue alone.
  do {
    if (p == 0) p1 = pc_random::rand() % 6;
    if (p <= 1) p2 = pc_random::rand() % 6;
    p3 = pc_random::rand() % 6;
  } while (p1 + p2 + p3 < 5);
  return true;
}

}  // namespace

void PsycoPaleta() {
  int p = 0;
  if (gn_Paleta != 5 && gn_Paleta != 6) return;
  palettetype pal;
  getpalette(&pal);
  for (;;) {
    if (gn_Estilo == 1) {
      if (!FaseMorph(pal)) return;
    } else if (!CuadroRotacion(pal, p)) {
      return;
    }
  }
}
