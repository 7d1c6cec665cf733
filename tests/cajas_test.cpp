/*
 * Opens the coordinate box and the limit box on a headless screen and checks them by reading text
 * and pixels back. A test either runs the explorer on a key script or calls the box itself. View
 * and limit are globals, so a direct call comes after open_screen and after the values are set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "key_buffer.h"
#include "program_end.h"
#include "screen_text.h"

namespace {

TEST(Coordenadas, ShortFormForTheDefaultView) {
  explorer::run("C");
  EXPECT_EQ(screen_text::read_text(5, 4, 8, 12), "X1: -2.5");
  EXPECT_EQ(screen_text::read_text(5, 14, 8, 12), "Y1: -1.2");
  EXPECT_EQ(screen_text::read_text(5, 24, 8, 12), "X2: +0.7");
  EXPECT_EQ(screen_text::read_text(5, 34, 8, 12), "Y2: +1.2");
  EXPECT_EQ(model::pixel(142, 45), 12);
  EXPECT_EQ(model::pixel(143, 45), model::pixel(143, 46)) << "nothing right of the box";
}

TEST(Coordenadas, LongFormFromAWidthOfExactly9eMinus6) {
  // The next double above 9e-06 already gets the short form, told apart by its border: colour 12,
  // against 9 for the long one.
  struct Case { double width; int border; };
  for (const Case& c : {Case{9e-06, 9}, Case{std::nextafter(9e-06, 1.0), 12}, Case{1e-07, 9}}) {
    explorer::open_screen();
    gf_x1 = 0, gf_x2 = c.width, gf_y1 = 0, gf_y2 = 1;
    explorer::feed("");
    // With no key to close it, the box ends in ProgramEnd and is still on screen for the pixel
    // check.
    try {
      Coordenadas();
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(model::pixel(0, 0), c.border) << c.width;
  }
}

TEST(Coordenadas, ALongLineStaysInsideTheBoxAndClosingLeavesNoTrace) {
  for (const char* keys : {"x", "Up"}) {
    explorer::open_screen();
    gf_x1 = -0.000123456789012345678, gf_x2 = gf_x1 + 1e-9, gf_y1 = 0.5, gf_y2 = 0.50001;
    // A pattern in place of a plain background makes any pixel that is not restored show up.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) putpixel(x, y, (x * 7 + y) % 16);
    const explorer::Screen picture = explorer::screen();
    explorer::feed(keys);
    EXPECT_EQ(Coordenadas(), 1);
    EXPECT_EQ(explorer::screen(), picture) << keys;
    EXPECT_EQ(gn_GrillaActiva, 0) << "the closing key is consumed whole";
  }
}

TEST(ModificarLimite, StepsOf1024WithinTheirBounds) {
  // A step up is taken below 30720, so 30719 still becomes 31743. A step down has to leave at
  // least 1: 1025 becomes 1, and 1024 stays.
  struct Case { int before; const char* keys; int after; };
  const Case cases[] = {{256, "T x", 1280},   {30720, "T x", 30720}, {30719, "T x", 31743},
                        {1024, "Y x", 1024},  {1025, "Y x", 1},      {256, "T T Y x", 1280},
                        {256, "t y y x", 256}, {256, "Down", 256}};
  for (const Case& c : cases) {
    explorer::open_screen(c.keys);
    gn_pasos = c.before;
    ModificarLimite();
    EXPECT_EQ(gn_pasos, c.after) << c.before << " " << c.keys;
    EXPECT_TRUE(key_buffer::empty());
  }
}

TEST(ModificarLimite, TheOpeningKeyIsNotApplied) {
  explorer::run("T");
  EXPECT_EQ(gn_pasos, 256);
  EXPECT_EQ(screen_text::read_text(569, 469, 6, 9), "L: 256");
  // Here y opens the box without lowering the limit, and T then adds 1024 to 256.
  explorer::run("y T");
  EXPECT_EQ(screen_text::read_text(569, 469, 7, 9), "L: 1280");
  explorer::run("T Down Z");
  EXPECT_EQ(gn_GrillaActiva, 1) << "Down closed the box and did not show the grid";
  EXPECT_EQ(gn_Grilla_y, 3);
}

}  // namespace
