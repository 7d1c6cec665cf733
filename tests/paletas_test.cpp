/*
 * Checks the generated palette, from the wave that makes one entry to the F5 key that draws a new
 * set of colours. GetColor turns the global offsets a1 to a3 and steps p1 to p3 into the channels
 * t1 to t3; CambiarColoresPaleta(5) draws those offsets and steps, and the palette entries follow
 * from them. Since these are shared globals, the palette tests open a screen or start a run first.
 * The last test pins the random sequence itself.
 */
#include <gtest/gtest.h>

#include "pc_random.h"

#include "explorer.h"
#include "graficos.h"
#include "headless.h"

namespace {

TEST(GetColor, FollowsTheTriangleWave) {
  explorer::open_screen();
  struct Case { int offset, step; int expected[15]; };
  // Entry k is offset + (k - 1) * step modulo 128, and a value v above 63 folds back to 127 - v.
  // With 63/5, entry 2 is 68, so 59, and entry 14 is 128, so 0.
  const Case cases[] = {
      {63, 5, {63, 59, 54, 49, 44, 39, 34, 29, 24, 19, 14, 9, 4, 0, 5}},
      {60, 2, {60, 62, 63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41, 39}},
      {17, 0, {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17}},
  };
  for (const Case& c : cases) {
    a1 = a2 = a3 = c.offset;
    p1 = p2 = p3 = c.step;
    for (int k = 1; k <= 15; ++k) {
      GetColor(k);
      EXPECT_EQ(t1, c.expected[k - 1]) << c.offset << "/" << c.step << " entry " << k;
      EXPECT_EQ(t2, t1);
      EXPECT_EQ(t3, t1);
    }
  }
  // Each channel has its own numbers, so a mix-up of channels shows; entry 1 adds no step yet.
  a1 = 1, a2 = 2, a3 = 3, p1 = 5, p2 = 4, p3 = 3;
  GetColor(1);
  EXPECT_EQ((std::array<int, 3>{t1, t2, t3}), (std::array<int, 3>{1, 2, 3}));
}

TEST(GeneratedPalette, RandomDrawKeepsItsRules) {
  for (long second = 0; second < 300; ++second) {
    explorer::open_screen();
    headless::start({}, 5000 + second);
    CambiarColoresPaleta(5);
    ASSERT_GE(p1 + p2 + p3, 5);
    ASSERT_TRUE(a1 >= 0 && a1 < 64 && a2 >= 0 && a2 < 64 && a3 >= 0 && a3 < 64);
    ASSERT_TRUE(p1 >= 0 && p1 < 6 && p2 >= 0 && p2 < 6 && p3 >= 0 && p3 < 6);
    const model::Rgb6 first = model::state().palette[1];
    ASSERT_EQ((std::array<int, 3>{first.r, first.g, first.b}), (std::array<int, 3>{a1, a2, a3}));
    const model::Rgb6 zero = model::state().palette[0];
    ASSERT_EQ(zero.r + zero.g + zero.b, 0);
    ASSERT_EQ(gn_Paleta, 5);
  }
}

TEST(GeneratedPalette, SameSecondSamePaletteAndMode6Stays) {
  explorer::open_screen();
  CambiarColoresPaleta(5);
  const auto first = model::state().palette;
  gn_Paleta = 6;
  CambiarColoresPaleta(5);
  EXPECT_EQ(model::state().palette, first);
  EXPECT_EQ(gn_Paleta, 6);
}

TEST(GeneratedPalette, F5RecoloursWithoutRedrawing) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();
  explorer::run("F5");
  EXPECT_EQ(gn_Paleta, 5);
  EXPECT_EQ(explorer::screen(), picture);
  explorer::run("F5 F4");
  EXPECT_EQ(gn_Paleta, 1);
  EXPECT_EQ(model::state().palette[1].b, gzn_color[1][2]);
}

TEST(PcRandom, TheSameSequenceOnEverySystem) {
  // The C standard's example generator: these numbers are what a palette drawn in a given
  // second is made of, natively and in a browser alike.
  pc_random::srand(1);
  const int from_one[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  for (int want : from_one) EXPECT_EQ(pc_random::rand(), want);
  pc_random::srand(1000000);
  const int from_the_test_clock[] = {10798, 29816, 16308, 30406, 17967};
  for (int want : from_the_test_clock) EXPECT_EQ(pc_random::rand(), want);
  // The largest 32-bit seed: the range must hold from there over a long run too.
  pc_random::srand(0xFFFFFFFFu);
  for (int i = 0; i < 100000; ++i) {
    const int v = pc_random::rand();
    ASSERT_TRUE(v >= 0 && v <= pc_random::kMax) << v;
  }
}

}  // namespace
