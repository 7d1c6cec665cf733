// Start-up, the command loop, the exit question, the about box and the fixed schemes,
// driven through the whole program on the headless backend.
#include <gtest/gtest.h>

#include <cstring>

#include "explorer.h"
#include "fractal.h"
#include "graficos.h"
#include "headless.h"
#include "mandel.h"
#include "screen_text.h"

namespace {

// Shared by the start-up test and the one for ignored keys. The edges are compared exactly, since
// they are set from these constants and not computed.
void expect_start_up_state() {
  EXPECT_EQ(gn_Estilo, 1);
  EXPECT_EQ(gn_Paleta, 1);
  EXPECT_EQ(gn_GrillaActiva, 0);
  EXPECT_EQ(gn_Grilla_x, 3);
  EXPECT_EQ(gn_Grilla_y, 3);
  EXPECT_EQ(gn_LevelZoom, 1);
  EXPECT_EQ(gn_MaxGrilla, 5);
  EXPECT_EQ(gn_RangoPaleta, 0);
  EXPECT_EQ(gn_RangoFractal, 0);
  EXPECT_EQ(p_buf, nullptr);
  EXPECT_EQ(p_dlg, nullptr);
  EXPECT_STREQ(gs_fractal, "MANDELBROT");
  EXPECT_EQ(gpf_fractal, &Mandelbrot);
  EXPECT_EQ(gf_x1, -2.5);
  EXPECT_EQ(gf_y1, -1.2);
  EXPECT_EQ(gf_x2, 0.7);
  EXPECT_EQ(gf_y2, 1.2);
  EXPECT_EQ(gn_pasos, 256);
  EXPECT_EQ(gn_max_x, 639);
  EXPECT_EQ(gn_max_y, 479);
}

TEST(StartUp, StateAfterTheFirstPictureEvenWhenAKeyStoppedIt) {
  // The second script stops the first picture at its tenth poll. The limit must still read 256
  // afterwards, not some value from a picture half done.
  for (const char* keys : {"", "Space@10"}) {
    SCOPED_TRACE(keys);
    const explorer::Run r = explorer::run(keys);
    EXPECT_EQ(r.status, 0);
    // Running out of keys is not leaving the program; exited is set only when the program itself
    // was told to end.
    EXPECT_FALSE(r.exited);
    expect_start_up_state();
    for (int i = 0; i < 16; ++i) {
      const model::Rgb6 c = model::state().palette[i];
      EXPECT_EQ(c.r, gzn_color[i][0]);
      EXPECT_EQ(c.g, gzn_color[i][1]);
      EXPECT_EQ(c.b, gzn_color[i][2]);
    }
  }
}

TEST(StartUp, AFailingScreenPrintsTheMessageAndEndsWithStatusOne) {
  // Has to be armed before run, which is what opens the screen. The text given here must come back
  // as the last line of the message.
  headless::fail_next_open("No hay pantalla");
  testing::internal::CaptureStdout();
  const explorer::Run r = explorer::run("");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out,
            "\n No se encontro la carpeta del controlador BGI\n o no se pudo inicializar "
            "correctamente adaptador VGAHI.\n No hay pantalla\n");
}

TEST(SeleccionarFractal, AcceptsTheNameInAnyCaseOnly) {
  explorer::open_screen();
  for (const char* name : {"mandelbrot", "MandelBrot", "MANDELBROT"}) {
    // Emptied first, so that the full name found afterwards must have been written by this call
    // and not left by the one before.
    gs_fractal[0] = '\0';
    EXPECT_EQ(SeleccionarFractal(name), 1) << name;
    EXPECT_STREQ(gs_fractal, "MANDELBROT");
  }
  // A marker that a refused name must leave in place. The name with a trailing blank shows that a
  // matching beginning is not enough.
  std::strcpy(gs_fractal, "ANTES");
  for (const char* name : {"MANDELBROT ", "JULIA", ""}) {
    EXPECT_EQ(SeleccionarFractal(name), 0) << name;
    EXPECT_STREQ(gs_fractal, "ANTES");
  }
}

TEST(ExitQuestion, OnlyEscAndSLeave) {
  struct Case { const char* keys; bool leaves; };
  const Case cases[] = {{"Esc Esc", true}, {"Esc S", true},     {"Esc s", true},
                        {"Esc Enter", false}, {"Esc n", false}, {"Esc Space", false},
                        {"Esc F1", false}};
  for (const Case& c : cases) {
    const explorer::Run r = explorer::run(c.keys);
    // The status is 0 whether the program left or the script merely ran out, so only exited tells
    // the two apart.
    EXPECT_EQ(r.exited, c.leaves) << c.keys;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(gn_Paleta, 1) << c.keys << ": F1 at the question is consumed whole";
    EXPECT_EQ(p_dlg, nullptr);
  }
}

TEST(Boxes, ShowTheirTextsAndPutBackEveryPixel) {
  const explorer::Screen picture = (explorer::run(""), explorer::screen());

  // A script that runs out while a box waits leaves the box on the screen.
  explorer::run("Esc");
  // The length counts characters on the screen, 26 here, not bytes of the string, where the
  // opening question mark takes more than one.
  EXPECT_EQ(screen_text::read_text(220, 230, 26, 12), "¿Seguro que quieres salir?");
  EXPECT_EQ(screen_text::read_text(220, 243, 20, 9), "    Si = [ESC] ó [S]");
  explorer::run("F12");
  EXPECT_EQ(screen_text::read_text(222, 230, 12, 12), "  Cardiolux ");
  EXPECT_EQ(model::pixel(220, 225), 12) << "outline";
  EXPECT_EQ(model::pixel(420, 255), 12);

  // The last script opens both boxes in turn: Up answers the question with no, and the final Esc
  // closes the about box instead of asking again.
  for (const char* keys : {"Esc n", "F12 x", "F12 F5", "Esc Up F12 Esc"}) {
    explorer::run(keys);
    EXPECT_EQ(explorer::screen(), picture) << keys;
    EXPECT_EQ(p_dlg, nullptr);
  }
}

TEST(CommandLoop, IgnoredKeysLeaveNoTrace) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();
  const auto palette = model::state().palette;
  // Enter is here because the grid is hidden, and F1 because its scheme is already in force.
  explorer::run("1 9 a b ? Space Tab F10 F11 Home End Ins Del L Esc L F1 L Enter S x D F2 K Up");
  EXPECT_EQ(explorer::screen(), picture);
  EXPECT_EQ(model::state().palette, palette);
  // Catches what the picture can't show, such as a grid flag or a box pointer left set.
  expect_start_up_state();
}

TEST(CommandLoop, IRedrawsTheDefaultViewKeepingTheColours) {
  explorer::run("F3 i");
  EXPECT_EQ(gn_Paleta, 3);
  EXPECT_EQ(gn_pasos, 256);
  // Copied before the next run draws over the screen. The pictures match although the schemes
  // differ, because the screen holds colour numbers and not the colours themselves.
  const explorer::Screen after_i = explorer::screen();
  explorer::run("");
  EXPECT_EQ(after_i, explorer::screen());
}

TEST(FixedSchemes, ProgramAllEntriesByTheirRules) {
  struct Entry { int key_scheme, i, r, g, b; };
  // Entry 1 of scheme 1 is 10, 8, 23. Scheme 2 swaps its red and blue and puts a green ramp of 4
  // per entry between them: 23, 4, 10. Scheme 3 moves the blue to green and the red to blue, with
  // a red ramp of 3.5 per entry cut to whole numbers, so entry 9 gets 31 from 31.5.
  const Entry entries[] = {
      {3, 1, 3, 23, 10},  {3, 9, 31, 58, 22}, {3, 15, 52, 63, 63},  // ramp reds truncated
      {2, 15, 63, 60, 63}, {2, 1, 23, 4, 10},                        // swapped, green ramp
      {4, 1, 8, 8, 8},    {4, 14, 58, 58, 58}, {1, 1, 10, 8, 23}};
  for (const Entry& e : entries) {
    explorer::open_screen();
    // Scheme 1 is in force from the start and choosing it again does nothing, so another one has
    // to come between for its colours to be programmed at all.
    if (e.key_scheme == 1) CambiarColoresPaleta(2);
    CambiarColoresPaleta(e.key_scheme);
    EXPECT_EQ(gn_Paleta, e.key_scheme);
    const model::Rgb6 c = model::state().palette[e.i];
    EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{e.r, e.g, e.b}))
        << "scheme " << e.key_scheme << " entry " << e.i;
    EXPECT_EQ(model::state().palette[0].r + model::state().palette[0].g + model::state().palette[0].b, 0);
  }
}

TEST(FixedSchemes, TheKeyOfTheSchemeInForceDoesNothing) {
  explorer::open_screen();
  // The red of 1 marks the entry: it survives the key of the current scheme, and going to scheme 4
  // and back replaces it with the table's value.
  setrgbpalette(5, 1, 2, 3);  // as the palette editor would
  CambiarColoresPaleta(1);
  EXPECT_EQ(model::state().palette[5].r, 1);
  CambiarColoresPaleta(4);
  CambiarColoresPaleta(1);
  EXPECT_EQ(model::state().palette[5].r, gzn_color[5][0]);
}

}  // namespace
