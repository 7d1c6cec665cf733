// The 8x8 font and text drawing: every character the program needs has its own
// glyph, and text drawn on the screen reads back unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "font8x8.h"
#include "graphics.h"
#include "headless.h"
#include "model.h"
#include "screen_text.h"

namespace {

using Bitmap = std::array<uint8_t, 8>;

Bitmap bitmap_of(uint32_t cp) {
  Bitmap b;
  std::memcpy(b.data(), font8x8::glyph(cp), b.size());
  return b;
}

std::vector<uint32_t> required_code_points() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
  // Ranging over a string literal also visits its terminating zero; without this test code point 0
  // would count as required, though it has no glyph.
  for (char32_t c : U"¿¡áéíóúÁÉÍÓÚñÑüÜºª") if (c) cps.push_back(c);
  return cps;
}

TEST(Font, EveryRequiredCharacterHasItsOwnDistinctGlyph) {
  std::map<Bitmap, uint32_t> owner;
  for (uint32_t cp : required_code_points()) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << cp);
    EXPECT_TRUE(font8x8::has_glyph(cp));
    const Bitmap b = bitmap_of(cp);
    EXPECT_EQ(b == Bitmap{}, cp == ' ') << "only the space is empty";
    for (uint8_t row : b) EXPECT_EQ(row & 1, 0) << "column 7 keeps letters apart";
    // A bitmap that already has an owner is not inserted again, so the iterator still points at
    // the first owner, which the message names.
    const auto [it, inserted] = owner.emplace(b, cp);
    EXPECT_TRUE(inserted) << "same bitmap as U+" << std::hex << it->second;
  }
}

TEST(Font, UnknownCodePointsDrawAsQuestionMark) {
  // 0x1F and 0x7F lie just outside the printable range 0x20 to 0x7E, so a bound that is off by one
  // shows here.
  for (uint32_t cp : {0x00u, 0x1Fu, 0x7Fu, 0xA0u, 0x20ACu, 0x1F600u}) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << cp);
    EXPECT_FALSE(font8x8::has_glyph(cp));
    EXPECT_EQ(bitmap_of(cp), bitmap_of('?'));
  }
}

class Text : public testing::Test {
 protected:
  void SetUp() override {
    headless::start({});
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { closegraph(); }
};

int code_points_in(const std::string& utf8) {
  int n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: ó is C3 B3, where C3 adds 1 and
  // B3 adds 0.
  for (unsigned char b : utf8) n += (b & 0xC0) != 0x80;
  return n;
}

TEST_F(Text, ReadsBackWhatWasDrawn) {
  struct Case {
    int x, y, color;
    std::string text;
  };
  const Case cases[] = {
      {220, 230, 12, "¿Seguro que quieres salir?"},
      {220, 243, 9, "    Si = [ESC] ó [S]"},
      {0, 0, 15, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"},
      {0, 10, 15, "abcdefghijklmnopqrstuvwxyz{|}~"},
      {3, 471, 14, "¡Año! Pingüino ÁÉÍÓÚ áéíóú Ñ Ü 1º 2ª "},
  };
  for (const Case& c : cases) {
    setcolor(c.color);
    outtextxy(c.x, c.y, c.text.c_str());
    EXPECT_EQ(screen_text::read_text(c.x, c.y, code_points_in(c.text), c.color), c.text);
  }
}

TEST_F(Text, MarksCellsThatMatchNoGlyph) {
  setcolor(7);
  outtextxy(100, 100, "ab");
  // The second cell spans x 108 to 115, so this lights its column 7, which the glyph test above
  // wants blank in each character; the cell can then match none.
  putpixel(100 + 8 + 7, 100, 7);  // a stray pixel in the second cell
  EXPECT_EQ(screen_text::read_text(100, 100, 3, 7),
            std::string("a") + screen_text::kUnmatched + " ");
}

TEST_F(Text, DrawsOnlyTheStrokes) {
  const int left = 50, top = 60, background = 4, ink = 14;
  const std::string text = "¿Ñu? [ESC] ó";
  const int right = left + 8 * code_points_in(text) - 1, bottom = top + 7;
  setfillstyle(SOLID_FILL, background);
  // The outline of bar3d takes the current colour, so it must equal the fill here, or it would put
  // a third entry inside the area checked below.
  setcolor(background);
  bar3d(left - 2, top - 2, right + 2, bottom + 2, 0, 0);

  setcolor(ink);
  outtextxy(left, top, text.c_str());

  EXPECT_EQ(screen_text::read_text(left, top, code_points_in(text), ink), text);
  // The scan includes the two-pixel margin, so a stroke outside its cell or a cell painted with
  // its own background would be met.
  for (int y = top - 2; y <= bottom + 2; ++y)
    for (int x = left - 2; x <= right + 2; ++x) {
      const uint8_t entry = model::pixel(x, y);
      ASSERT_TRUE(entry == ink || entry == background) << x << "," << y;
    }
}

}  // namespace
