/*
 * Tests the palette box, VerPaleta: which keys change the six parameters and within what range,
 * what is redrawn, and that closing it leaves the picture and the command loop undisturbed. Some
 * tests open the box with P through the whole program; others queue keys with open_screen, set the
 * parameters and call VerPaleta directly. The order matters there, as the keys must be waiting and
 * the values in place before the call. A script without a closing key ends with the box still
 * open, which lets a test read its text from the screen.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "key_buffer.h"
#include "program_end.h"
#include "screen_text.h"

namespace {

using Parametros = std::array<int, 6>;  // a1, p1, a2, p2, a3, p3

// In the order of the box's lines, so an index here is also the line number: levels at even
// places, steps at odd ones.
Parametros parametros() { return {a1, p1, a2, p2, a3, p3}; }

void fijar_parametros(const Parametros& v) {
  a1 = v[0], p1 = v[1], a2 = v[2], p2 = v[3], a3 = v[4], p3 = v[5];
}

// Lines are 10 pixels apart, from y = 419 to 469. Five cells hold a label and one digit, so a
// value such as 12 would be cut short.
std::string linea(int k) {
  return screen_text::read_text(5, 419 + 10 * k, 5, 9);
}

TEST(VerPaleta, OpensOnTheValuesAndAChangeRecoloursEntries1To15AndTheText) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();

  // The script runs out while the box waits, so the screen still shows it.
  explorer::run("P");
  const char* ceros[6] = {"a1: 0", "p1: 0", "a2: 0", "p2: 0", "a3: 0", "p3: 0"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(linea(k), ceros[k]);
  const model::Rgb6 noveno = model::state().palette[9];
  EXPECT_EQ((std::array<int, 3>{noveno.r, noveno.g, noveno.b}),
            (std::array<int, 3>{gzn_color[9][0], gzn_color[9][1], gzn_color[9][2]}))
      << "opening the box reprograms nothing";

  // All steps are 0 after start-up, so every entry takes the colour of entry 1.
  explorer::run("P R");
  EXPECT_EQ(linea(0), "a1: 1");
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(model::state().palette[k], (model::Rgb6{1, 0, 0})) << k;
  EXPECT_EQ(model::state().palette[0], (model::Rgb6{0, 0, 0}));
  EXPECT_EQ(gn_Paleta, 1) << "the editor leaves the mode alone";

  explorer::run("P R Enter");
  EXPECT_EQ(explorer::screen(), picture) << "closing the box leaves the picture as it was";
  EXPECT_EQ(a1, 1);
}

TEST(VerPaleta, EachLetterChangesItsParameterWithinItsRange) {
  // Per group: key index (+7, +1, -1, step), value before, value after.
  struct Case { int tecla; int antes; int despues; };
  // The +7 key wraps at 64: 63 + 7 = 70 gives 6, and 60 gives 3. The +1 and -1 keys stop at 63 and
  // 0 instead, and the step key goes round from 5 to 0.
  const Case cases[] = {{0, 63, 6}, {0, 60, 3}, {0, 0, 7},  {1, 62, 63}, {1, 63, 63},
                        {2, 1, 0},  {2, 0, 0},  {3, 5, 0},  {3, 2, 3}};
  const char* grupos[3] = {"ERTY", "FGHJ", "VBNM"};
  for (int g = 0; g < 3; ++g)
    for (const Case& c : cases)
      for (const bool minuscula : {false, true}) {
        // The first three keys of a group act on its level, the fourth on its step: Y has g = 0
        // and gives 1, p1, while B has g = 2 and gives 4, a3.
        const int indice = 2 * g + (c.tecla == 3 ? 1 : 0);
        Parametros antes = {20, 2, 20, 2, 20, 2};
        antes[indice] = c.antes;
        Parametros despues = antes;
        despues[indice] = c.despues;
        const char letra = static_cast<char>(grupos[g][c.tecla] + (minuscula ? 'a' - 'A' : 0));
        explorer::open_screen(std::string(1, letra) + " Enter");
        fijar_parametros(antes);
        EXPECT_EQ(VerPaleta(), 1);
        EXPECT_EQ(parametros(), despues) << letra << " from " << c.antes;
        // Enter must have been taken by the box, not left for whoever reads next.
        EXPECT_TRUE(key_buffer::empty());
      }
}

TEST(VerPaleta, AKeyAtItsBoundNeitherReprogramsNorRepaints) {
  struct Case { const char* tecla; Parametros antes; };
  const Case cases[] = {
      {"R", {63, 0, 0, 0, 0, 0}}, {"h", {0, 0, 0, 0, 0, 0}}, {"B", {0, 0, 0, 0, 63, 0}}};
  // Returns how far the generation counter moved while the box opened, took the keys and closed.
  // Opening and closing move it too, so the count for a lone x serves as the baseline, and a key
  // at its bound must add nothing to it.
  auto generaciones = [](const char* teclas, const Parametros& antes) {
    explorer::open_screen(teclas);
    fijar_parametros(antes);
    const auto paleta = model::state().palette;
    const uint64_t antes_gen = model::state().generation;
    VerPaleta();
    EXPECT_EQ(model::state().palette, paleta) << teclas;
    EXPECT_EQ(parametros(), antes) << teclas;
    return model::state().generation - antes_gen;
  };
  for (const Case& c : cases) {
    const uint64_t solo_abrir = generaciones("x", c.antes);
    EXPECT_EQ(generaciones((std::string(c.tecla) + " x").c_str(), c.antes), solo_abrir) << c.tecla;
  }
}

TEST(VerPaleta, F5DrawsNewValuesAndKeepsMode6) {
  explorer::open_screen("F5");
  gn_Paleta = 6;
  try {
    VerPaleta();
  } catch (const ProgramEnd&) {
    // the script ends with the box still open, showing the new values
  }
  EXPECT_EQ(gn_Paleta, 6);
  EXPECT_GE(p1 + p2 + p3, 5);
  const Parametros v = parametros();
  const char* nombres[6] = {"a1", "p1", "a2", "p2", "a3", "p3"};
  for (int k = 0; k < 6; ++k) {
    const std::string esperado = std::string(nombres[k]) + ": " + std::to_string(v[k]);
    // Levels reach 63, so a line has five or six cells and the width follows the expected text.
    const int celdas = static_cast<int>(esperado.size());
    EXPECT_EQ(screen_text::read_text(5, 419 + 10 * k, celdas, 9), esperado);
  }
  EXPECT_EQ(model::state().palette[0], (model::Rgb6{0, 0, 0}));
  EXPECT_EQ(model::pixel(30, 414), 9) << "the box outline";
  clean_graphics();  // the box was left open
}

TEST(VerPaleta, TheClosingKeyIsConsumed) {
  struct Estado {
    explorer::Screen pantalla;
    std::array<model::Rgb6, 16> paleta;
    std::array<int, 5> grilla;
    double x1;
    int paleta_modo;
    bool operator==(const Estado& o) const {
      return pantalla == o.pantalla && paleta == o.paleta && grilla == o.grilla && x1 == o.x1 &&
             paleta_modo == o.paleta_modo;
    }
  };
  auto estado = [] {
    return Estado{explorer::screen(),
                  model::state().palette,
                  {gn_GrillaActiva, gn_Grilla_x, gn_Grilla_y, gn_LevelZoom, gn_pasos},
                  gf_x1,
                  gn_Paleta};
  };
  // The reference has the grid shown, because then a leaked key leaves a mark: an Enter that got
  // through would zoom in and raise the limit.
  explorer::run("Z");
  const Estado con_grilla = estado();
  // Down and PgDn end in the codes of P and Q: a half-read key would reopen the box or redraw.
  for (const char* tecla : {"Enter", "Esc", "Up", "Down", "PgDn", "F1", "z", "Space"}) {
    explorer::run(std::string("Z P ") + tecla);
    EXPECT_TRUE(estado() == con_grilla) << tecla << " reached the command loop";
    EXPECT_EQ(p_dlg, nullptr);
  }
}

}  // namespace
