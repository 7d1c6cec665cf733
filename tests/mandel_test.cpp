#include <gtest/gtest.h>

#include "color_de_pasos.h"
#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "key_buffer.h"
#include "mandel.h"
#include "screen_text.h"

namespace {

void set_view(double x1, double y1, double x2, double y2, int limit) {
  gf_x1 = x1;
  gf_y1 = y1;
  gf_x2 = x2;
  gf_y2 = y2;
  gn_pasos = limit;
}

TEST(ColorDePasos, FollowsTheTableOfBothStyles) {
  struct Row { int pasos, estilo0, estilo1; };
  // Style 0 wraps after 15, so 64 gives (64 - 1) % 15 + 1 = 4. Style 1 climbs to 15 and descends
  // to 1 with a period of 28, so 64 lands where 8 does.
  const Row rows[] = {{1, 1, 1},   {2, 2, 2},   {15, 15, 15}, {16, 1, 14}, {17, 2, 13},
                      {28, 13, 2}, {29, 14, 1}, {30, 15, 2},  {31, 1, 3},  {43, 13, 15},
                      {44, 14, 14}, {64, 4, 8}, {256, 1, 4}};
  for (const Row& r : rows) {
    EXPECT_EQ(color_de_pasos(r.pasos, 0), r.estilo0) << r.pasos;
    EXPECT_EQ(color_de_pasos(r.pasos, 1), r.estilo1) << r.pasos;
  }
}

TEST(Mandelbrot, ResetGivesTheDefaultViewAndFirstPixelIsEntryOne) {
  for (int estilo : {0, 1}) {
    explorer::open_screen();
    gn_Estilo = estilo;
    // None of these values is a default, so the checks below pass only if the reset replaced them
    // all.
    set_view(1, 2, 3, 4, 1000);
    EXPECT_EQ(Mandelbrot(1, 0), 1);
    EXPECT_EQ(gf_x1, -2.5);
    EXPECT_EQ(gf_y1, -1.2);
    EXPECT_EQ(gf_x2, 0.7);
    EXPECT_EQ(gf_y2, 1.2);
    EXPECT_EQ(gn_pasos, 256);
    EXPECT_EQ(headless::polls_total(), 4 * 640) << "passes at 64, 128, 192 and 256";
    EXPECT_EQ(model::pixel(0, 0), 1);
  }
}

TEST(Mandelbrot, OriginIsNeverPainted) {
  // Steps of exactly 1/128 put c = 0 on pixel (0, 479).
  for (int metodo : {0, 1}) {
    explorer::open_screen();
    set_view(0, 0, 639.0 / 128, 479.0 / 128, 256);
    // Old colour in the bottom row makes a 0 at the origin mean that it was cleared and then left
    // alone.
    for (int x = 0; x < 640; ++x) putpixel(x, 479, 5);
    Mandelbrot(0, metodo);
    EXPECT_EQ(model::pixel(0, 479), 0);
    EXPECT_NE(model::pixel(639, 479), 0);
  }
}

TEST(Mandelbrot, PassStructureFollowsTheLimit) {
  struct Case { int limit, metodo; long polls; };
  // A view far outside the set: every point escapes at once, so passes are cheap.
  const Case cases[] = {{63, 0, 0},       {63, 1, 640},  {64, 0, 640},
                        {300, 0, 4 * 640}, {300, 1, 640}, {32767, 0, 511 * 640},
                        {32767, 1, 640}};
  for (const Case& c : cases) {
    explorer::open_screen();
    set_view(10, 10, 11, 11, c.limit);
    for (int x = 0; x < 640; ++x) putpixel(x, 240, 9);
    EXPECT_EQ(Mandelbrot(0, c.metodo), 1);
    EXPECT_EQ(headless::polls_total(), c.polls) << c.limit << " " << c.metodo;
    EXPECT_EQ(gn_pasos, c.limit);
    EXPECT_EQ(model::pixel(300, 240), c.polls == 0 ? 0 : 1) << "cleared, or painted entry 1";
    if (c.polls == 0) {
      EXPECT_EQ(screen_text::read_text(631, 3, 1, 15), "0") << "marker, not painted over";
    }
  }
}

TEST(Mandelbrot, DirectModeLeavesNoPixelOfThePictureBefore) {
  explorer::open_screen();
  set_view(-2.5, -1.2, 0.7, 1.2, 64);
  Mandelbrot(0, 0);
  const explorer::Screen progressive = explorer::screen();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) putpixel(x, y, (x + y) % 16);
  Mandelbrot(0, 1);
  EXPECT_EQ(explorer::screen(), progressive);
}

TEST(Mandelbrot, AKeyStopsTheDrawingAfterItsColumnAndIsConsumedWhole) {
  explorer::open_screen();
  set_view(-2.5, -1.2, 0.7, 1.2, 64);
  Mandelbrot(0, 1);
  // The first progressive pass stops at 64 steps, so this direct drawing is its expected picture.
  const explorer::Screen pass64 = explorer::screen();

  explorer::feed("F1@100");
  set_view(-2.5, -1.2, 0.7, 1.2, 256);
  EXPECT_EQ(Mandelbrot(0, 0), 0);
  EXPECT_EQ(gn_pasos, 256);
  EXPECT_EQ(headless::polls_total(), 100);
  // The marker sits in the top rows, which is why the comparison below starts at row 13.
  EXPECT_EQ(screen_text::read_text(631, 3, 1, 7), "X");
  // Columns 0..99 show the first pass, the rest is still cleared.
  for (int x = 0; x < 640; ++x)
    for (int y = 13; y < 480; ++y)
      ASSERT_EQ(model::pixel(x, y), x < 100 ? pass64[y * 640 + x] : 0) << x << "," << y;
  EXPECT_EQ(gn_Paleta, 1) << "the stopping F1 reached no one";
  EXPECT_TRUE(key_buffer::empty());
}

}  // namespace
