// The key legend: its language, and lines that the window's overlay can draw whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "font8x8.h"
#include "key_legend.h"
#include "utf8.h"

namespace {

TEST(KeyLegend, EnglishByTheLanguageName) {
  // The name must be "en" alone or go on with a separator; "eng" is another language, and a null
  // name counts as not English.
  for (const char* yes : {"en", "en_GB.UTF-8", "en-US", "en_US", "en@quot", "en.UTF-8"})
    EXPECT_TRUE(key_legend::english(yes)) << yes;
  for (const char* no : {"", "es", "es_ES.UTF-8", "eng", "C", "POSIX", "fr-CA"})
    EXPECT_FALSE(key_legend::english(no)) << no;
  EXPECT_FALSE(key_legend::english(nullptr));
}

// The desktop's language as gettext reads it: LC_ALL, LC_MESSAGES, LANG, and LANGUAGE's list
// first wherever a locale other than C is set.
TEST(KeyLegend, TheDesktopsLanguage) {
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, bool>> saved;
  // The values are copied, since setenv may invalidate what getenv returned, and the flag tells an
  // unset variable from an empty one.
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.emplace_back(v ? v : "", v != nullptr);
  }
  struct Case { const char *language, *lc_all, *lc_messages, *lang; bool english; };
  // An empty variable counts as unset, so the third case falls through LC_ALL to LC_MESSAGES. In
  // the seventh the locale is C, so LANGUAGE is ignored.
  const Case cases[] = {
      {"", "", "", "en_GB.UTF-8", true},        {"", "", "", "es_ES.UTF-8", false},
      {"", "es_ES", "", "en_US", false},        {"", "", "en_US", "es_ES", true},
      {"en:es", "", "", "es_ES.UTF-8", true},   {"es:en", "", "", "en_US", false},
      {"en", "", "", "C", false},               {"", "", "", "", false},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.language, c.lc_all, c.lc_messages, c.lang};
    for (int i = 0; i < 4; ++i) setenv(names[i], values[i], 1);
    EXPECT_EQ(key_legend::english_desktop(), c.english)
        << c.language << " | " << c.lc_all << " | " << c.lc_messages << " | " << c.lang;
  }
  // Later tests in this process see the same environment, so variables that were unset are removed
  // again, not left empty.
  for (int i = 0; i < 4; ++i) {
    if (saved[i].second) setenv(names[i], saved[i].first.c_str(), 1);
    else unsetenv(names[i]);
  }
}

int cells(const char* s) {
  int n = 0;
  // The decoder moves p on by itself; the loop only counts, one cell for each code point.
  for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p; ++n) {
    uint32_t cp;
    EXPECT_TRUE(utf8::next_codepoint(p, cp)) << s;
    EXPECT_TRUE(font8x8::has_glyph(cp)) << s << ": U+" << std::hex << cp;
  }
  return n;
}

TEST(KeyLegend, EveryLineFitsTheOverlayInBothLanguages) {
  size_t count = 0;
  const key_legend::Line* lines = key_legend::lines(count);
  ASSERT_GT(count, 20u);
  bool names_itself = false;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_LT(cells(lines[i].keys), 14) << lines[i].keys;
    EXPECT_LT(cells(lines[i].keys_in(true)), 14) << lines[i].keys_in(true);
    EXPECT_LE(14 + cells(lines[i].spanish), 76) << lines[i].spanish;
    EXPECT_LE(14 + cells(lines[i].english), 76) << lines[i].english;
    names_itself |= std::string(lines[i].keys) == key_legend::kKeyName;
  }
  EXPECT_TRUE(names_itself);
  EXPECT_LE(34 + 12 * static_cast<int>(count - 1) + 8, 480);  // every line on the screen
}

TEST(KeyLegend, InEnglishTheKeysHaveTheirEnglishNames) {
  size_t count = 0;
  const key_legend::Line* lines = key_legend::lines(count);
  bool enter = false;
  for (size_t i = 0; i < count; ++i) {
    const std::string english = lines[i].keys_in(true), spanish = lines[i].keys_in(false);
    EXPECT_EQ(spanish, lines[i].keys);
    for (const char* word : {"Intro", "Flechas", "Pág", "Impr", "Doble", "derecho"})
      EXPECT_EQ(english.find(word), std::string::npos) << english;
    EXPECT_NE(english, "Clic");
    enter |= english == "Enter" && spanish == "Intro";
  }
  EXPECT_TRUE(enter);
}

TEST(KeyLegend, TheOverlayDimsThePictureAndWritesOverIt) {
  std::vector<uint32_t> picture(640 * 480, 0xFF8040C0u);
  key_legend::draw(picture.data(), false);
  EXPECT_EQ(picture[479 * 640 + 639], 0xFF201030u);  // a corner without text: a quarter
  int lit = 0;
  // The picture holds no white, so each white pixel counted here comes from the text.
  for (uint32_t p : picture) lit += p == 0xFFFFFFFFu;
  EXPECT_GT(lit, 2000);
}

}  // namespace
