/*
 * Checks the zoom, zoom-out, redraw and scheme commands by the globals, palette and pixels they
 * leave behind. Some tests play named keys to the whole program through explorer::run; others
 * prepare a screen with explorer::open_screen, overwrite the globals and call the command function
 * directly. In those the globals are set after open_screen, so that the command meets the prepared
 * values. A key written with @ arrives while a picture is being drawn and cuts it short, which
 * keeps high limits cheap to test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "mandel.h"
#include "program_end.h"

namespace {

// The default view is 3.2 by 2.4 around (-0.9, 0); halved, x runs from -0.9 - 0.8 = -1.7 to -0.1.
// X then widens by 1 + level 1 = 2 and takes the 256 off the limit again, which undoes the zoom up
// to rounding.
TEST(Zoom, EnterFromTheDefaultCentreHalvesTheViewAndRaisesTheLimit) {
  explorer::run("Z Enter");
  EXPECT_NEAR(gf_x1, -1.7, 1e-15);
  EXPECT_NEAR(gf_x2, -0.1, 1e-15);
  EXPECT_NEAR(gf_y1, -0.6, 1e-15);
  EXPECT_NEAR(gf_y2, 0.6, 1e-15);
  EXPECT_EQ(gn_pasos, 512);
  EXPECT_EQ(gn_GrillaActiva, 0);
  EXPECT_EQ(p_buf, nullptr);

  explorer::run("Z Enter X");
  EXPECT_NEAR(gf_x1, -2.5, 1e-15);
  EXPECT_NEAR(gf_x2, 0.7, 1e-15);
  EXPECT_NEAR(gf_y1, -1.2, 1e-15);
  EXPECT_NEAR(gf_y2, 1.2, 1e-15);
  EXPECT_EQ(gn_pasos, 256);
  EXPECT_EQ(gn_GrillaActiva, 0);
}

TEST(Zoom, EnterWithTheGridHiddenDoesNothing) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();
  explorer::run("Enter");
  EXPECT_EQ(explorer::screen(), picture);
  EXPECT_EQ(gn_pasos, 256);
  EXPECT_EQ(gf_x1, -2.5);
}

TEST(Zoom, TheLimitClimbsTo10240AndNoFurther) {
  explorer::open_screen();
  // One step of 256 below the ceiling, so the first zoom lands exactly on 10240 and the second has
  // to stay there.
  gn_pasos = 9984;
  gn_GrillaActiva = 1;
  explorer::feed("Space@1");
  Zoom(gpf_fractal);
  EXPECT_EQ(gn_pasos, 10240);
  // The first zoom hid the grid, and with the grid hidden Zoom does nothing: without this line the
  // second call would prove nothing.
  gn_GrillaActiva = 1;
  explorer::feed("Space@1");
  Zoom(gpf_fractal);
  EXPECT_EQ(gn_pasos, 10240);
}

TEST(ZoomOut, WidensByOnePlusTheLevelAroundTheCentre) {
  for (int level : {1, 2, 4, 8}) {
    explorer::open_screen();
    gn_LevelZoom = level;
    gf_x1 = -1, gf_x2 = 1, gf_y1 = -0.5, gf_y2 = 1.5;
    gn_pasos = 40;  // no pass: the test looks at the view only
    ZoomOut(gpf_fractal);
    EXPECT_DOUBLE_EQ(gf_x2 - gf_x1, 2.0 * (1 + level));
    EXPECT_DOUBLE_EQ(gf_y2 - gf_y1, 2.0 * (1 + level));
    EXPECT_DOUBLE_EQ(gf_x1 + gf_x2, 0.0);
    EXPECT_DOUBLE_EQ(gf_y1 + gf_y2, 1.0);
  }
}

TEST(ZoomOut, LimitRules) {
  struct Case { int before, after_x, after_e; };
  // X takes 256 off, 10240 to 9984 and 300 to 44, but leaves limits of 256 and 100 alone. E keeps
  // the limit in all four cases.
  for (const Case& c : {Case{256, 256, 256}, Case{100, 100, 100}, Case{300, 44, 300},
                        Case{10240, 9984, 10240}}) {
    explorer::open_screen();
    gf_x1 = 10, gf_x2 = 11, gf_y1 = 10, gf_y2 = 11;  // cheap: every point escapes at once
    gn_pasos = c.before;
    EXPECT_EQ(ZoomOut(gpf_fractal), 1);
    EXPECT_EQ(gn_pasos, c.after_x);
    if (c.before == 300) {
      EXPECT_EQ(headless::polls_total(), 0) << "no pass below 64";
    }
    gn_pasos = c.before;
    ZoomOutDirecto(gpf_fractal);
    EXPECT_EQ(gn_pasos, c.after_e);
  }
}

TEST(ZoomOut, AViewNeverBecomesNonFinite) {
  explorer::open_screen();
  gn_LevelZoom = 8;
  // At level 8 the width 2e307 would grow ninefold to 1.8e308, just past the largest double (about
  // 1.797e308), although edges of 9e307 would still be finite. The view has to stay as it was.
  gf_x1 = -1e307, gf_x2 = 1e307, gf_y1 = -1e307, gf_y2 = 1e307;
  gn_pasos = 1;
  ZoomOutDirecto(gpf_fractal);
  EXPECT_EQ(gf_x1, -1e307);
  EXPECT_EQ(gf_y2, 1e307);
  EXPECT_EQ(headless::polls_total(), 640) << "the redraw still happens";
  explorer::run("PgUp PgUp PgUp PgUp " + [] {
    std::string keys;
    for (int i = 0; i < 400; ++i) keys += "E Space@1 ";
    return keys;
  }());
  EXPECT_TRUE(std::isfinite(gf_x2 - gf_x1));
  EXPECT_TRUE(std::isfinite(gf_y2 - gf_y1));
  EXPECT_LT(gf_x1, gf_x2);
}

TEST(PaletteMode6, RenewsBeforeQXEAndEnterButNotIOrR) {
  struct Case { const char* keys; bool renews; };
  const Case cases[] = {{"Q", true},  {"X", true}, {"E", true}, {"Z Enter", true},
                        {"I", false}, {"R", false}, {"Z R", false}, {"Enter", false}};
  for (const Case& c : cases) {
    explorer::open_screen();
    gn_Paleta = 6;
    a1 = p1 = a2 = p2 = a3 = p3 = 0;  // a random draw never leaves the steps summing below 5
    gn_pasos = 64;
    std::string keys = c.keys;
    explorer::feed(keys + " Space@1");
    try {
      // A small command loop of its own, since the parameters must be zeroed between opening the
      // screen and the first key. It has no exit condition: getch throws ProgramEnd once the
      // script runs out.
      for (;;) {
        const int key = getch();
        if (key == 'Z') DibujarGrilla();
        if (key == 13) Zoom(gpf_fractal);
        if (key == 'Q') Redibujar(gpf_fractal);
        if (key == 'X') ZoomOut(gpf_fractal);
        if (key == 'E') ZoomOutDirecto(gpf_fractal);
        if (key == 'I') DibujarFractal(gpf_fractal);
        if (key == 'R') DibujarFractalDirecto(gpf_fractal);
      }
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(p1 + p2 + p3 >= 5, c.renews) << c.keys;
    EXPECT_EQ(gn_Paleta, 6);
  }
}

TEST(PaletteMode6, ADirectRedrawStartsFromAClearedScreen) {
  for (int modo : {5, 6}) {
    explorer::open_screen();
    gn_Paleta = modo;
    gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2;
    gn_pasos = 64;
    // Column 300 is painted beforehand and the pass is stopped at its first poll, so colour 0
    // there can only come from clearing the screen.
    for (int y = 0; y < 480; ++y) putpixel(300, y, 9);
    explorer::feed("Space@1");
    ZoomOutDirecto(gpf_fractal);
    EXPECT_EQ(model::pixel(300, 240), modo == 6 ? 0 : 9);
  }
}

TEST(CommandLoop, F9TwiceGoesToMode6ThenTo5KeepingTheColours) {
  explorer::run("F9");
  EXPECT_EQ(gn_Paleta, 6);
  EXPECT_GE(p1 + p2 + p3, 5);
  const auto palette = model::state().palette;
  const explorer::Screen picture = explorer::screen();
  explorer::run("F9 F9");
  EXPECT_EQ(gn_Paleta, 5);
  EXPECT_EQ(model::state().palette, palette) << "same virtual second, same palette";
  EXPECT_EQ(explorer::screen(), picture);
}

TEST(CommandLoop, F7AndF8SwitchTheStyleAndRedrawOnlyOnAChange) {
  explorer::run("F7");
  EXPECT_EQ(gn_Estilo, 0);
  const explorer::Screen style0 = explorer::screen();
  explorer::run("F7 F7");
  EXPECT_EQ(explorer::screen(), style0);
  // A whole picture at limit 256 takes 4 * 640 polls, so a redraw on the second F7 would make 12 *
  // 640.
  EXPECT_EQ(headless::polls_total(), 8 * 640) << "start-up and one redraw";
  explorer::run("F7 F8");
  EXPECT_EQ(gn_Estilo, 1);
  const explorer::Screen style1 = explorer::screen();
  explorer::run("F8");
  EXPECT_EQ(explorer::screen(), style1);
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(style0[i] == 0, style1[i] == 0) << i;
}

}  // namespace
