#include <gtest/gtest.h>

#include <array>
#include <string>

#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "key_buffer.h"
#include "pc_random.h"

namespace {

using Paleta = std::array<model::Rgb6, 16>;

// The wave colour of every entry under the current parameters (entry 0 unused).
Paleta onda() {
  Paleta p{};
  for (int k = 1; k <= 15; ++k) {
    GetColor(k);
    p[k] = {static_cast<uint8_t>(t1), static_cast<uint8_t>(t2), static_cast<uint8_t>(t3)};
  }
  return p;
}

// Seeds the generator so that the next morph phase draws this channel choice and step.
void sembrar_fase(int eleccion, int paso) {
  for (unsigned seed = 1;; ++seed) {
    pc_random::srand(seed);
    const int p = pc_random::rand() % 3;
    if (p == eleccion && pc_random::rand() % 3 + 2 == paso) {
      pc_random::srand(seed);
      return;
    }
  }
}

void preparar_morph(const std::string& teclas, std::array<int, 6> a1p1a2p2a3p3) {
  explorer::open_screen(teclas);
  gn_Paleta = 5;
  gn_Estilo = 1;
  a1 = a1p1a2p2a3p3[0], p1 = a1p1a2p2a3p3[1], a2 = a1p1a2p2a3p3[2];
  p2 = a1p1a2p2a3p3[3], a3 = a1p1a2p2a3p3[4], p3 = a1p1a2p2a3p3[5];
}

TEST(Rotacion, EachFrameMovesTheColoursOneEntryDownWithoutAJumpAtTheWrap) {
  for (const int frames : {1, 2, 15, 16, 224, 225, 226, 227}) {
    explorer::open_screen("x@" + std::to_string(frames));
    gn_Estilo = 0;
    CambiarColoresPaleta(5);
    const Paleta ondas = onda();
    const std::array<int, 6> parametros = {a1, p1, a2, p2, a3, p3};
    PsycoPaleta();
    const Paleta& paleta = model::state().palette;
    for (int k = 1; k <= 15; ++k)
      ASSERT_EQ(paleta[k], ondas[(k + frames - 1) % 15 + 1]) << frames << " frames, entry " << k;
    EXPECT_EQ(paleta[0], (model::Rgb6{0, 0, 0}));
    EXPECT_EQ((std::array<int, 6>{a1, p1, a2, p2, a3, p3}), parametros);
    // The key is seen right after its frame, before that frame's wait.
    EXPECT_EQ(headless::virtual_ms(), 450L * (frames - 1)) << frames;
  }
}

TEST(Morph, TheExampleWalksA1UpAndA3DownForEighteenSteps) {
  const int a1_esperado[18] = {13, 16, 19, 22, 25, 28, 31, 34, 37,
                               40, 43, 46, 49, 52, 55, 58, 61, 63};
  const int a3_esperado[18] = {37, 34, 31, 28, 25, 22, 19, 16, 13, 10, 7, 4, 1, 0, 0, 0, 0, 0};
  for (int paso = 1; paso <= 19; ++paso) {
    preparar_morph("x@" + std::to_string(paso), {10, 0, 20, 0, 40, 0});
    sembrar_fase(0, 3);
    PsycoPaleta();
    // The key is seen only after the wait that follows the frame.
    EXPECT_EQ(headless::virtual_ms(), 750L * paso);
    if (paso <= 18) {
      EXPECT_EQ(a1, a1_esperado[paso - 1]) << paso;
      EXPECT_EQ(a3, a3_esperado[paso - 1]) << paso;
      EXPECT_EQ(a2, 20) << "the offset outside the pair stays";
      EXPECT_EQ(p1 + p2 + p3, 0) << "the phase still runs after " << paso << " steps";
    } else {
      EXPECT_GE(p1 + p2 + p3, 5) << "the phase ended after 18 steps and drew new steps";
    }
    // The colours on screen are those of the parameters left behind.
    const Paleta ondas = onda();
    for (int k = 1; k <= 15; ++k) ASSERT_EQ(model::state().palette[k], ondas[k]) << paso;
  }
}

TEST(Morph, DirectionsAreUpBelow31AndDownFrom31) {
  struct Case { int eleccion; std::array<int, 3> antes; std::array<int, 3> despues; };
  // Offsets a1, a2, a3; step 2. Pairs: 0 (a1, a3), 1 (a3, a2), 2 (a2, a1).
  const Case cases[] = {{0, {30, 5, 31}, {32, 5, 29}},
                        {1, {9, 31, 30}, {9, 29, 32}},
                        {2, {30, 31, 9}, {32, 29, 9}},
                        {0, {63, 5, 0}, {61, 5, 2}}};
  for (const Case& c : cases) {
    preparar_morph("x@1", {c.antes[0], 1, c.antes[1], 2, c.antes[2], 3});
    sembrar_fase(c.eleccion, 2);
    PsycoPaleta();
    EXPECT_EQ((std::array<int, 3>{a1, a2, a3}), c.despues) << "choice " << c.eleccion;
  }
}

// Runs one whole phase of the choice with both members climbing from 30 by 4 (9 steps);
// the key comes after the first frame of the next phase, which leaves the steps alone.
std::array<int, 3> pasos_tras_la_fase(int eleccion, std::array<int, 3> pasos) {
  const int fuera = eleccion == 0 ? 1 : eleccion == 1 ? 0 : 2;  // a2, a1, a3
  std::array<int, 3> a = {30, 30, 30};
  a[fuera] = 7;
  preparar_morph("x@10", {a[0], pasos[0], a[1], pasos[1], a[2], pasos[2]});
  sembrar_fase(eleccion, 4);
  PsycoPaleta();
  return {p1, p2, p3};
}

TEST(Morph, TheChoiceNamesTheStepsDrawnAnewUntilTheySumToFive) {
  struct Case { int eleccion; std::array<int, 3> antes; };
  const Case cases[] = {
      {2, {0, 0, 0}}, {2, {3, 4, 1}}, {1, {5, 0, 0}}, {1, {0, 0, 0}}, {0, {0, 0, 0}}};
  for (const Case& c : cases) {
    const std::array<int, 3> despues = pasos_tras_la_fase(c.eleccion, c.antes);
    for (int i = 0; i < c.eleccion; ++i)
      EXPECT_EQ(despues[i], c.antes[i]) << "choice " << c.eleccion << " keeps step " << i + 1;
    EXPECT_GE(despues[0] + despues[1] + despues[2], 5) << "choice " << c.eleccion;
  }
  EXPECT_EQ(pasos_tras_la_fase(2, {0, 0, 0})[2], 5) << "only p3 can make up the sum";

  // p1 = 5 accepts the first draw, taken p2 first, then p3, after the choice and the step.
  sembrar_fase(1, 4);
  pc_random::rand(), pc_random::rand();
  const int p2_esperado = pc_random::rand() % 6;
  const int p3_esperado = pc_random::rand() % 6;
  EXPECT_EQ(pasos_tras_la_fase(1, {5, 0, 0}), (std::array<int, 3>{5, p2_esperado, p3_esperado}));
}

TEST(PsycoPaleta, DoesNothingInTheFixedSchemes) {
  for (const int modo : {1, 2, 3, 4})
    for (const int estilo : {0, 1}) {
      explorer::open_screen("Z");
      CambiarColoresPaleta(modo);
      gn_Estilo = estilo;
      const Paleta paleta = model::state().palette;
      PsycoPaleta();
      EXPECT_EQ(model::state().palette, paleta) << modo;
      EXPECT_EQ(headless::polls_total(), 0) << "no key is read";
      EXPECT_EQ(headless::virtual_ms(), 0);
    }
  explorer::run("F6 Z");
  EXPECT_EQ(gn_GrillaActiva, 1) << "the key after F6 reaches the command loop";
}

TEST(PsycoPaleta, ChangesNoPixelAndEntry0AndTheEndingKeyIsConsumedWhole) {
  struct Case { const char* antes; const char* animado; int modo; };
  // Down and PgDn end in the codes of P and Q, which would open the editor or redraw.
  const Case cases[] = {{"F5", "F5 F6 F1@30", 5},
                        {"F9", "F9 F6 PgDn@3", 6},
                        {"F5", "F5 F6 Esc@2", 5},
                        {"F7 F5", "F7 F5 F6 Down@4", 5}};
  for (const Case& c : cases) {
    explorer::run(c.antes);
    const explorer::Screen picture = explorer::screen();
    explorer::run(c.animado);
    EXPECT_EQ(explorer::screen(), picture) << c.animado;
    EXPECT_EQ(model::state().palette[0], (model::Rgb6{0, 0, 0}));
    EXPECT_EQ(gn_Paleta, c.modo) << c.animado;
    EXPECT_TRUE(key_buffer::empty());
  }
}

}  // namespace
