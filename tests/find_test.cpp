// cardiolux-find: known nuclei and Misiurewicz points found from views of several depths, each
// checked by its own property; its file drawn again; its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "contenido_slot.h"
#include "deep_fractal_text.h"
#include "feature_finder.h"
#include "files.h"
#include "tool_run.h"
#include "view_input.h"

namespace {

using deep::BigFloat;

std::string fractal_file(const std::string& x1, const std::string& y1, const std::string& x2, const std::string& y2) {
  return "MANDELBROT\r\nx1=" + x1 + "\r\ny1=" + y1 + "\r\nx2=" + x2 + "\r\ny2=" + y2 +
         "\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=256\r\n";
}

// The value after `key` on the tool's output: "key X Y" or "key N".
std::string said(const std::string& out, const std::string& key) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// A point written with D digits (zeros too), at the bits those digits hold.
deep::Point point_of(const std::string& xy) {
  const std::string x = xy.substr(0, xy.find(' ')), y = xy.substr(xy.find(' ') + 1);
  auto digits = [](const std::string& t) {
    return std::count_if(t.begin(), t.begin() + static_cast<long>(std::min(t.find('e'), t.size())),
                         [](char c) { return c >= '0' && c <= '9'; });
  };
  const long bits = static_cast<long>(std::max(digits(x), digits(y)) * 3.3219);
  deep::Point p{BigFloat(bits), BigFloat(bits)};
  EXPECT_TRUE(deep::parse_decimal(x, bits, p.x) && deep::parse_decimal(y, bits, p.y)) << xy;
  return p;
}

struct Found {
  ToolRun run;
  std::string point;
  int period = 0;
};

Found find(const files::TempDir& dir, const std::string& view, const std::string& args) {
  files::write(dir / "view.fra", view);
  Found f;
  f.run = run_tool(dir, dir.path(), "cardiolux-find", "view.fra " + args + " -o out.fra");
  f.point = said(f.run.out, args.find("--minibrot") != std::string::npos ? "nucleus" : "point");
  const std::string period = said(f.run.out, "period");
  f.period = period.empty() ? 0 : std::stoi(period);
  return f;
}

TEST(Find, KnownNucleiFromViewsOfSeveralDepths) {
  struct Case {
    const char* name;
    std::string view;
    int period;
    const char* digits;  // published, as far as they are given
  } const cases[] = {
      {"period 3 on the real axis", fractal_file("-1.8", "-0.1", "-1.7", "0.1"), 3, "-1.75487766624669276"},
      {"period 4 on the real axis", fractal_file("-1.95", "-0.01", "-1.93", "0.01"), 4, "-1.94079980652948475"},
      {"the period-2 bulb's centre", fractal_file("-1.1", "-0.05", "-0.95", "0.05"), 2, "-1.0"},
      {"the main cardioid's, in the default view", fractal_file("-2.5", "-1.2", "0.7", "1.2"), 1, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::TempDir dir;
    const Found f = find(dir, c.view, "--minibrot");
    ASSERT_EQ(f.run.status, 0) << f.run.err;
    EXPECT_EQ(f.period, c.period);
    const deep::Point p = point_of(f.point);
    EXPECT_TRUE(deep::is_nucleus(p, f.period)) << f.point;
    EXPECT_LT(std::fabs(p.x.to_double() - std::stod(c.digits)), 1e-15) << f.point;
    if (std::string(c.digits).size() > 10) {
      EXPECT_EQ(f.point.rfind(c.digits, 0), 0u) << f.point;
    }
  }
}

TEST(Find, KnownMisiurewiczPoints) {
  struct Case {
    const char* name;
    std::string view;
    int preperiod, period;
    double x, y;
  } const cases[] = {
      {"c = i", fractal_file("-0.1", "0.9", "0.1", "1.1"), 2, 2, 0, 1},
      {"c = -2", fractal_file("-2.1", "-0.1", "-1.9", "0.1"), 2, 1, -2, 0},
      {"the spiral", fractal_file("-0.15", "0.9", "-0.05", "1.0"), 4, 1, -0.10109636384562216, 0.95628651080914150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::TempDir dir;
    const Found f =
        find(dir, c.view, "--misiurewicz " + std::to_string(c.preperiod) + "," + std::to_string(c.period) + " --width 1e-40");
    ASSERT_EQ(f.run.status, 0) << f.run.err;
    const deep::Point p = point_of(f.point);
    EXPECT_TRUE(deep::is_misiurewicz(p, c.preperiod, c.period)) << f.point;
    EXPECT_NEAR(p.x.to_double(), c.x, 1e-15);
    EXPECT_NEAR(p.y.to_double(), c.y, 1e-15);
    // Centred on it, 1e-40 wide, in the deep form.
    InputView out;
    std::string error;
    ASSERT_TRUE(read_view(dir / "out.fra", false, out, error)) << error;
    ASSERT_TRUE(out.deep);
    BigFloat width(64);
    mpfr_sub(width.get(), out.deep->x2.get(), out.deep->x1.get(), MPFR_RNDN);
    EXPECT_NEAR(width.to_double() / 1e-40, 1.0, 1e-6);
  }
}

// Period 250 by the antenna's tip, about 1e-297 wide, from a view a third of its width off it.
TEST(Find, AMinibrotOfPeriod250Below1e100FromAnOffCentreView) {
  InputView bench;
  std::string error;
  ASSERT_TRUE(read_view(std::string(CARDIOLUX_SOURCE_DIR) + "/bench/views/minibrot-6e-299.fra", true, bench, error))
      << error;
  deep::View off = *bench.deep;
  const long bits = off.x1.bits() + 16;
  BigFloat shift(bits);
  mpfr_sub(shift.get(), off.x2.get(), off.x1.get(), MPFR_RNDN);
  mpfr_div_ui(shift.get(), shift.get(), 3, MPFR_RNDN);
  for (BigFloat* e : {&off.x1, &off.x2}) {
    BigFloat moved(bits);
    mpfr_add(moved.get(), e->get(), shift.get(), MPFR_RNDN);
    *e = moved;
  }
  files::TempDir dir;
  const Found f = find(dir, deep_text::text(bench.v, off), "--minibrot");
  ASSERT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(f.period, 250);
  EXPECT_TRUE(deep::is_nucleus(point_of(f.point), 250)) << f.point;
  // Drawn again, the minibrot is at the centre: its interior there, its outside at the corners.
  const ToolRun drawn = run_tool(dir, dir.path(), "cardiolux-render", "out.fra --size 64x48 --pgm out.pgm");
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string pgm = files::read(dir / "out.pgm");
  const std::string pixels = pgm.substr(pgm.size() - 64 * 48);
  EXPECT_EQ(pixels[24 * 64 + 32], 0) << "the centre is inside";
  EXPECT_NE(pixels[0], 0) << "a corner is outside";
}

TEST(Find, RefusesWhatItCannotFindOrTake) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  } const cases[] = {
      {"--minibrot --most-period 10", 1, "no nucleus of period up to 10"},
      {"--minibrot --period 5", 1, "finds no nucleus of period 5"},
      {"--misiurewicz 3,1", 1, "finds no Misiurewicz point 3,1"},
      {"--minibrot --period 0", 2, "bad period '0'"},
      {"--misiurewicz 1,1", 2, "bad preperiod and period '1,1'"},
      {"--misiurewicz 2,0", 2, "bad preperiod and period '2,0'"},
      {"--minibrot --misiurewicz 2,1", 2, "give --minibrot or --misiurewicz"},
      {"--minibrot --near 700,10", 2, "bad point '700,10'"},
  };
  // Outside the set, far from any small period: 0.4 + 0.3i, 1e-3 wide.
  const std::string outside = fractal_file("0.3995", "0.2996", "0.4005", "0.3004");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    files::TempDir dir;
    const Found f = find(dir, outside, c.args);
    EXPECT_EQ(f.run.status, c.status);
    EXPECT_NE(f.run.err.find(c.says), std::string::npos) << f.run.err;
    EXPECT_EQ(std::count(f.run.err.begin(), f.run.err.end(), '\n'), 1) << f.run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.fra"));
  }
}

}  // namespace
