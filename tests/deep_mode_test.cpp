// Deep mode (cardiolux --deep): the default explorer while doubles hold the view; past them the
// same commands in high precision, pictures that are the batch renderer's and the brute force's,
// the limit past 30720, deep slots saved, loaded and refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "color_de_pasos.h"
#include "explorer.h"
#include "feature_finder.h"
#include "files.h"
#include "globales.h"
#include "headless.h"
#include "modo_profundo.h"
#include "mpfr_brute_force.h"
#include "screen_text.h"
#include "state_dump.h"
#include "tool_run.h"
#include "vista_profunda.h"

namespace {

// A scenario's keys, its comment lines left out.
std::string scenario_keys(const std::string& name) {
  const std::string text =
      files::read(std::string(CARDIOLUX_SOURCE_DIR) + "/tests/scenarios/" + name + ".keys");
  std::istringstream tokens(headless::without_comment_lines(text));
  std::string keys;
  for (std::string token; tokens >> token;) keys += (keys.empty() ? "" : " ") + token;
  return keys;
}

// The keys of the scenario that zooms toward i past doubles, the first `zooms` zooms of them.
std::string zooms_toward_i(int zooms) {
  const std::string all = scenario_keys("deep_zoom_to_1e-57");
  size_t at = 0;
  for (int n = 0; n < zooms; ++n) at = all.find("Enter", at) + 5;
  return all.substr(0, at);
}

struct Seen {
  explorer::Screen screen;
  nlohmann::json state;
  std::string files;
};

Seen run(const std::string& keys, bool deep) {
  files::InTempDir dir;
  profundo::encender(deep);
  explorer::run(keys);
  Seen s{explorer::screen(), dump::state_json(), ""};
  for (const char* slot : {"fra/1.fra", "pal/1.pal"})
    if (std::filesystem::exists(dir.path() / slot)) s.files += std::string(slot) + ":" + files::read(dir.path() / slot) + "\n";
  profundo::encender(false);
  return s;
}

TEST(DeepMode, WhileDoublesHoldTheViewItIsTheDefaultExplorer) {
  const char* const paths[] = {
      "Z Enter X",
      "Z PgUp Right Up Enter E R",
      "Z PgUp PgUp PgUp Enter Z Enter Z Left Enter X",
      "Z Enter G 1 Enter F 1 C",
      "T T T Esc Q",
      "F7 F9 Z Down Enter I",
  };
  for (const char* keys : paths) {
    SCOPED_TRACE(keys);
    const Seen plain = run(keys, false), deep = run(keys, true);
    EXPECT_TRUE(plain.screen == deep.screen);
    EXPECT_EQ(plain.state, deep.state);
    EXPECT_EQ(plain.files, deep.files);
  }
  // Up to the doubles' limit too: the eleven zooms toward i at the finest level they take.
  const Seen plain = run(zooms_toward_i(11), false), deep = run(zooms_toward_i(11), true);
  EXPECT_TRUE(plain.screen == deep.screen);
  EXPECT_EQ(plain.state, deep.state);
}

TEST(DeepMode, EachZoomDividesTheWidthByTheGridsFactorPastDoubles) {
  files::InTempDir dir;
  profundo::encender(true);
  double width = 0;
  for (const int zooms : {14, 20, 26}) {
    SCOPED_TRACE(zooms);
    explorer::run(zooms_toward_i(zooms));
    ASSERT_TRUE(profundo::activo());
    const deep::View& v = profundo::vista();
    deep::BigFloat w(64);
    mpfr_sub(w.get(), v.x2.get(), v.x1.get(), MPFR_RNDN);
    // Six zooms at level 8: 16^6 narrower.
    if (width != 0) {
      EXPECT_NEAR(width / w.to_double() / (1 << 24), 1.0, 1e-9);
    }
    width = w.to_double();
  }
  profundo::encender(false);
}

// Below 1e-56 by keys alone: its saved slot drawn again by the batch renderer, and its capture
// too, give the same picture.
TEST(DeepMode, APictureIsTheRenderersOfTheSlotItSaves) {
  files::TempDir dir;
  files::write(dir / "keys", zooms_toward_i(47) + " G 1 Enter PrintScreen");
  const ToolRun explored =
      run_tool(dir, dir.path(), "cardiolux-replay", "--deep --keys-file keys --pgm screen.pgm --json state.json");
  ASSERT_EQ(explored.status, 0) << explored.err;
  EXPECT_NE(files::read(dir / "state.json").find("deep_view"), std::string::npos);
  const std::string slot = files::read(dir / "fra/1.fra");
  EXPECT_GT(slot.find("\r\ny1="), 43u) << "the edges' lines are longer than the explorer reads";
  for (const char* input : {"fra/1.fra", "cardiolux-0001.png"}) {
    SCOPED_TRACE(input);
    const ToolRun drawn = run_tool(dir, dir.path(), "cardiolux-render", std::string(input) + " --pgm again.pgm");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(files::read(dir / "again.pgm") == files::read(dir / "screen.pgm"));
  }
  // Loaded again in deep mode, the slot shows the same picture; the default mode refuses it.
  const ToolRun loaded = run_tool(dir, dir.path(), "cardiolux-replay", "--deep --keys 'F 1' --pgm loaded.pgm");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_TRUE(files::read(dir / "loaded.pgm") == files::read(dir / "screen.pgm"));
  const ToolRun refused = run_tool(dir, dir.path(), "cardiolux-replay", "--keys 'F 1' --json plain.json");
  ASSERT_EQ(refused.status, 0) << refused.err;
  EXPECT_EQ(nlohmann::json::parse(files::read(dir / "plain.json"))["gf_x1"], -2.5);
}

// The top left corner of a picture 1e-40 wide against the brute force, pixel by pixel.
TEST(DeepMode, APictureAgreesWithAnMpfrBruteForce) {
  files::InTempDir dir;
  profundo::encender(true);
  explorer::run(zooms_toward_i(30) + " R");  // R: one pass at the limit
  ASSERT_TRUE(profundo::activo());
  const deep::View& v = profundo::vista();
  constexpr int kW = 24, kH = 18;
  const long bits = deep::picture_bits(v, profundo::ancho(), profundo::alto());
  // Columns 0 .. kW - 1 and rows 0 .. kH - 1 of the explorer's picture, as a view of their own.
  deep::View corner{v.x1, deep::BigFloat(bits), deep::BigFloat(bits), v.y2};
  const deep::BigFloat sx = deep::pixel_step(v.x1, v.x2, profundo::ancho(), bits);
  const deep::BigFloat sy = deep::pixel_step(v.y1, v.y2, profundo::alto(), bits);
  mpfr_mul_si(corner.x2.get(), sx.get(), kW - 1, MPFR_RNDN);
  mpfr_add(corner.x2.get(), corner.x2.get(), v.x1.get(), MPFR_RNDN);
  mpfr_mul_si(corner.y1.get(), sy.get(), -(kH - 1), MPFR_RNDN);
  mpfr_add(corner.y1.get(), corner.y1.get(), v.y2.get(), MPFR_RNDN);
  const std::vector<int> want = brute_force_steps(corner, kW, kH, gn_pasos, bits);
  int same = 0;
  for (int p = 0; p < kH; ++p)
    for (int k = 0; k < kW; ++k) {
      const int s = want[static_cast<size_t>(p) * kW + k];
      const int entry = s < gn_pasos ? color_de_pasos(s, gn_Estilo) : 0;
      same += explorer::screen()[static_cast<size_t>(p) * model::kWidth + k] == entry;
    }
  EXPECT_GE(same, kW * kH - 1);
  profundo::encender(false);
}

// Key M: from a view 8e-57 wide, the minibrot of lowest period in it, its nucleus at the new
// view's centre; nothing in the default mode, and nothing where there is none.
TEST(DeepMode, KeyMZoomsToTheMinibrotInTheView) {
  files::InTempDir dir;
  profundo::encender(true);
  explorer::run(zooms_toward_i(47) + " M");
  ASSERT_TRUE(profundo::activo());
  const std::string title = headless::last_title();
  int period = 0;
  ASSERT_EQ(std::sscanf(title.c_str(), "minibrot de periodo %d", &period), 1) << title;
  const deep::View& v = profundo::vista();
  const long bits = v.x1.bits() + 64;
  deep::Point centre{deep::BigFloat(bits), deep::BigFloat(bits)};
  mpfr_add(centre.x.get(), v.x1.get(), v.x2.get(), MPFR_RNDN);
  mpfr_div_2ui(centre.x.get(), centre.x.get(), 1, MPFR_RNDN);
  mpfr_add(centre.y.get(), v.y1.get(), v.y2.get(), MPFR_RNDN);
  mpfr_div_2ui(centre.y.get(), centre.y.get(), 1, MPFR_RNDN);
  deep::Point nucleus;
  ASSERT_TRUE(deep::nucleus(period, centre, v, bits, nucleus));
  EXPECT_TRUE(deep::is_nucleus(nucleus, period));
  EXPECT_GE(gn_pasos, 32 * period);
  // The default mode leaves the key unused.
  const Seen plain = run("Z M", false), without = run("Z", false);
  EXPECT_TRUE(plain.screen == without.screen);
  EXPECT_EQ(plain.state, without.state);
  profundo::encender(false);
  // Outside the set, where the box's corners escape first: the view stays, the title says why.
  files::InTempDir outside;
  files::write(outside.path() / "fra/1.fra",
               "MANDELBROT\r\nx1=0.3995\r\ny1=0.2996\r\nx2=0.4005\r\ny2=0.3004\r\na1=10\r\np1=2\r\na2=40\r\n"
               "p2=3\r\na3=63\r\np3=5\r\nlm=256\r\n");
  profundo::encender(true);
  explorer::run("F 1 M");
  EXPECT_EQ(headless::last_title(), "ningún minibrot en el rectángulo");
  EXPECT_EQ(gf_x1, 0.3995);
  profundo::encender(false);
}

TEST(DeepMode, TheLimitBoxDoublesPast30720AndHalvesBack) {
  std::string up = "T";
  for (int i = 0; i < 40; ++i) up += " T";
  struct Case {
    std::string keys;
    bool deep;
    int limit;
  } const cases[] = {
      {up + " Esc", false, 30976},      // the default mode stops at its steps of 1024
      {up + " Esc", true, 1 << 24},     // 30 steps to 30976, then doubled to the top
      {up + " Y Y Esc", true, 1 << 22},
      {"T T Y Y Y Esc", true, 256},     // below 30720 the steps of 1024, down to 1024 + 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run(c.keys, c.deep).state["gn_pasos"], c.limit);
  }
  // Saved past what the explorer's files hold, the limit comes back whole (and the view in
  // doubles as it was).
  const Seen saved = run(up + " Esc G 1 Enter I F 1", true);
  EXPECT_EQ(saved.state["gn_pasos"], 1 << 24);
  EXPECT_EQ(saved.state["gf_x1"], -2.5);
  EXPECT_EQ(saved.state.count("deep_view"), 0u);
  EXPECT_NE(saved.files.find("lm=16777216"), std::string::npos);
}

TEST(DeepMode, ADeepSlotItCannotDrawIsRefusedInABoxAndNothingIsLost) {
  struct Case {
    const char* why;
    std::string x1, x2;
  } const cases[] = {
      {"edges out of order", "0.5" + std::string(60, '0'), "-0.5"},
      {"too deep", "0." + std::string(12100, '0') + "1", "0." + std::string(12100, '0') + "2"},
      {"a line longer than 65536", "-0." + std::string(70000, '0') + "1", "0.5" + std::string(60, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    files::InTempDir dir;
    std::filesystem::create_directory(dir.path() / "fra");
    files::write(dir.path() / "fra/1.fra", "MANDELBROT\r\nx1=" + c.x1 + "\r\ny1=0.1\r\nx2=" + c.x2 +
                                        "\r\ny2=0.2\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=3000\r\n");
    profundo::encender(true);
    explorer::run("F 1");
    EXPECT_EQ(screen_text::read_text(225, 230, 24, 12), " ¡Fractal  1 no cargado!");
    EXPECT_FALSE(profundo::activo());
    EXPECT_EQ(gf_x1, -2.5);
    EXPECT_EQ(gn_pasos, 256);
    profundo::encender(false);
  }
}

}  // namespace
