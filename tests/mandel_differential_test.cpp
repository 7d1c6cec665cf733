// Random drawings, seeded: the fast renderer on every kernel of the table (one test each) and
// on 1, 2 and all threads against the plain scalar transcription, bit for bit (screen, result,
// keyboard polls, keys left, limit). Views, limits, modes, styles, picture sizes and stopping
// keys all vary.
//
// The normal suite draws a fixed set of seeds. For a longer hunt:
//   CARDIOLUX_DIFF_CASES=N   draws N cases instead, seeds S, S + 1, ..., S + N - 1;
//   CARDIOLUX_DIFF_SEED=S    the first seed (1 when unset).
// A failure names its seed: CARDIOLUX_DIFF_SEED=S CARDIOLUX_DIFF_CASES=1 draws that case alone
// (--gtest_filter='MandelDifferential.*/NAME' on kernel NAME alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "column_pool.h"
#include "drawings.h"
#include "kernels.h"
#include "mandel.h"
#include "model.h"
#include "oracle_mandelbrot.h"

namespace {

constexpr uint64_t kFixedSeeds = 400;
// Steps the plain transcription may take at most per drawing: it starts every pass from z = 0.
constexpr double kStepBudget = 3e6;
constexpr int kMaxFailingCases = 5;  // the rest of a run only repeats them

using drawings::Drawing;
using drawings::Outcome;

int passes(const Drawing& d) { return d.metodo == 1 ? 1 : d.limit / 64; }

double worst_steps(const Drawing& d) {
  double per_point = 0;
  for (int q = d.metodo == 0 ? 64 : d.limit; q <= d.limit; q += 64) per_point += q;
  return per_point * d.columns * d.rows;
}

struct Case {
  std::vector<Drawing> drawings;  // on one screen, one after the other
  std::string keys;
  std::vector<std::string> traits;  // what the case exercises, for the coverage check
};

// Portable draws, so that a seed means the same case with any standard library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : rng_(seed) {}
  double unit() { return static_cast<double>(rng_() >> 11) * 0x1p-53; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool chance(double p) { return unit() < p; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) { return items[below(N)]; }

 private:
  std::mt19937_64 rng_;
};

struct Point {
  double x, y;
};
// On the boundary first, where escapes are slow and many steps apart; then inside, outside.
const Point kCentres[] = {
    {-0.743643887, 0.131825904}, {-0.1011, 0.9563}, {0.2501, 0}, {-1.7548776662, 0},
    {-0.75, 0.1}, {0.28, 0.008}, {-1.25, 0.02}, {-0.2, 0}, {10, 10}, {-3, 0.5}, {0.6, 1.6}};
constexpr int kOnTheBoundary = 7;
// Grid points where the sum is exactly 4 (c = -2, 1, 2i) or z cycles exactly (c = -1, i).
const Point kExactAnchors[] = {{-2, 0}, {1, 0}, {0, 2}, {-1, 0}, {0, 1}};
struct Size {
  int columns, rows;
};
const Size kSizes[] = {{1, 1},   {2, 3},   {7, 5},   {3, 2},  {5, 7},  {9, 13}, {33, 17},
                       {96, 72}, {640, 2}, {2, 480}, {1, 40}, {40, 1}, {4, 4},  {10, 480}};
const char* const kKeys[] = {"x", "Space", "7", "Esc", "Enter", "F1", "Up", "PgDn"};

int random_limit(Dice& dice, Case& c) {
  switch (dice.below(7)) {
    case 0:
    case 1: c.traits.push_back("limit below 71"); return 1 + dice.below(70);
    case 2:  // next to a pass limit
      return 64 * static_cast<int>(std::pow(511.0, dice.unit())) + dice.below(3) - 1;
    case 3: c.traits.push_back("limit 32767"); return 32767;
    case 4:  // several passes in one stage of the workers, on a grid of some size
      c.traits.push_back("limit 128 to 2047");
      return 128 + dice.below(1920);
    default: return std::clamp(static_cast<int>(std::pow(32767.0, dice.unit())), 1, 32767);
  }
}

void random_view(Dice& dice, Drawing& d, Case& c, bool busy) {
  if (busy) {
    const Point centre = kCentres[dice.below(kOnTheBoundary)];
    const double width = std::pow(10.0, -dice.between(2, 7));
    d.view.x1 = centre.x - width / 2;
    d.view.x2 = centre.x + width / 2;
    d.view.y1 = centre.y - width * 0.375;
    d.view.y2 = centre.y + width * 0.375;
    return;
  }
  if (dice.chance(0.2)) {
    // Steps of exact binary fractions through an anchor: every c of the grid is exact.
    c.traits.push_back("exact grid");
    const Point a = dice.pick(kExactAnchors);
    const double step = std::ldexp(1.0, -dice.below(8));
    d.view.x1 = a.x - dice.below(d.columns) * step;
    d.view.y2 = a.y + dice.below(d.rows) * step;
    d.view.x2 = d.view.x1 + std::max(d.columns - 1, 1) * step;
    d.view.y1 = d.view.y2 - std::max(d.rows - 1, 1) * step;
    return;
  }
  const double width = 4 * std::pow(10.0, -dice.unit() * std::log10(4e14));  // 4 .. 1e-14
  const double height = width * dice.between(0.5, 1.5);
  Point centre = dice.chance(0.5) ? dice.pick(kCentres)
                                  : Point{dice.between(-2.3, 0.9), dice.between(-1.4, 1.4)};
  if (width < 1e-13) c.traits.push_back("narrow view");
  d.view.x1 = centre.x - width / 2;
  d.view.x2 = std::max(centre.x + width / 2, std::nextafter(d.view.x1, 1e300));
  d.view.y1 = centre.y - height / 2;
  d.view.y2 = std::max(centre.y + height / 2, std::nextafter(d.view.y1, 1e300));
}

Drawing random_drawing(Dice& dice, Case& c, bool busy) {
  Drawing d{};
  d.limit = busy ? 256 + dice.below(1792) : random_limit(dice, c);
  d.metodo = busy ? 0 : dice.below(2);
  d.estilo = dice.below(2);
  const Size s = busy               ? Size{8 + dice.below(57), 6 + dice.below(43)}
                 : dice.chance(0.5) ? dice.pick(kSizes)
                                    : Size{1 + dice.below(96), 1 + dice.below(72)};
  d.columns = s.columns;
  d.rows = s.rows;
  // Deep limits get small grids: the larger side shrinks until the plain iteration is cheap.
  while (worst_steps(d) > kStepBudget && d.columns * d.rows > 1) {
    int& side = d.columns >= d.rows ? d.columns : d.rows;
    side -= std::max(1, side / 4);
  }
  if (d.columns % 4 != 0) c.traits.push_back("columns not a multiple of 4");
  c.traits.push_back(d.metodo == 0 ? "progressive" : "direct");
  random_view(dice, d, c, busy);
  return d;
}

Case random_case(uint64_t seed) {
  Dice dice(seed);
  Case c;
  // Some stop a progressive drawing full of slow escapes in the middle of a stage of the
  // workers, which publishes the escapes of several passes at once.
  const bool busy = dice.chance(0.15);
  if (busy) c.traits.push_back("a stop among slow escapes");
  c.drawings.push_back(random_drawing(dice, c, busy));
  if (dice.chance(0.2)) {
    c.drawings.push_back(random_drawing(dice, c, false));
    c.traits.push_back("two drawings");
  }
  long polls = 0;  // keyboard polls of every drawing run to its end
  for (const Drawing& d : c.drawings) polls += static_cast<long>(d.columns) * passes(d);
  // Each key comes at the N-th poll after the one before: mostly within the drawings.
  for (int keys = busy ? 1 : dice.below(3); keys > 0 && polls > 0; --keys) {
    const long at = busy || dice.chance(0.8) ? 1 + dice.below(static_cast<int>(polls))
                                             : polls + 1 + dice.below(100);
    c.keys += std::string(c.keys.empty() ? "" : " ") + dice.pick(kKeys) + "@" + std::to_string(at);
  }
  return c;
}

std::string describe(uint64_t seed, const Case& c) {
  std::ostringstream s;
  s.precision(17);
  s << "seed " << seed << " (CARDIOLUX_DIFF_SEED=" << seed << " CARDIOLUX_DIFF_CASES=1)";
  for (const Drawing& d : c.drawings)
    s << "\n  view (" << d.view.x1 << ", " << d.view.y1 << ") - (" << d.view.x2 << ", " << d.view.y2 << "), limit "
      << d.limit << (d.metodo == 0 ? ", progressive" : ", direct") << ", style " << d.estilo
      << ", " << d.columns << " x " << d.rows;
  s << "\n  keys \"" << c.keys << "\"";
  return s.str();
}

// Empty when both are the same, else what differs.
std::string difference(const Outcome& got, const Outcome& want) {
  std::ostringstream s;
  if (got.result != want.result) s << " result " << got.result << " (want " << want.result << ")";
  if (got.polls != want.polls) s << " polls " << got.polls << " (want " << want.polls << ")";
  if (got.keys_left != want.keys_left) s << " keys left " << got.keys_left;
  if (got.pasos != want.pasos) s << " gn_pasos " << got.pasos << " (want " << want.pasos << ")";
  int first = -1, count = 0;
  for (int i = 0; i < static_cast<int>(want.screen.size()); ++i) {
    if (got.screen[i] == want.screen[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count > 0)
    s << " " << count << " pixels differ, first (" << first % model::kWidth << ", "
      << first / model::kWidth << "): " << int{got.screen[first]} << " (want "
      << int{want.screen[first]} << ")";
  return s.str();
}

std::set<int> thread_counts() { return {1, 2, drawings::hardware_threads()}; }

uint64_t from_environment(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (*end == '\0') return n;
  ADD_FAILURE() << name << "=" << v << " is not a number";
  return fallback;
}

// One test for each kernel of the table this processor runs: a kernel added to the table is
// held to the plain iteration under its own name.
class MandelDifferential : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { drawings::restore_renderer(); }
};

TEST_P(MandelDifferential, RandomDrawingsMatchThePlainIteration) {
  const MandelKernelEntry* kernel = mandel_kernel_named(GetParam());
  ASSERT_NE(kernel, nullptr);
  const uint64_t cases = from_environment("CARDIOLUX_DIFF_CASES", kFixedSeeds);
  const uint64_t first = from_environment("CARDIOLUX_DIFF_SEED", 1);
  const bool fixed = std::getenv("CARDIOLUX_DIFF_CASES") == nullptr;
  std::map<std::string, int> seen;
  int failing = 0;
  mandel_set_kernel(kernel);
  for (uint64_t seed = first; seed < first + cases && failing < kMaxFailingCases; ++seed) {
    const Case c = random_case(seed);
    const Outcome want = drawings::draw(oracle_mandelbrot, c.drawings, c.keys);
    for (const std::string& t : c.traits) ++seen[t];
    if (want.result == 0) ++seen["stopped by a key"];
    std::string wrong;
    for (int threads : thread_counts()) {
      mandel_set_threads(threads);
      const std::string diff = difference(drawings::draw(Mandelbrot, c.drawings, c.keys), want);
      if (!diff.empty())
        wrong += std::string("\n  ") + kernel->name + " on " + std::to_string(threads) + " threads:" + diff;
    }
    if (!wrong.empty()) {
      ++failing;
      ADD_FAILURE() << describe(seed, c) << wrong;
    }
  }
  EXPECT_STREQ(mandel_kernel_in_use().name, kernel->name) << "the kernel drawn with";
  if (failing == kMaxFailingCases) ADD_FAILURE() << "stopped after " << failing << " failing cases";
  // The fixed seeds must keep reaching what the renderer treats apart.
  if (fixed) {
    for (const char* t : {"limit below 71", "limit 128 to 2047", "limit 32767", "progressive",
                          "direct", "exact grid", "narrow view", "two drawings",
                          "columns not a multiple of 4", "a stop among slow escapes",
                          "stopped by a key"})
      EXPECT_GT(seen[t], 0) << "no fixed case has: " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(, MandelDifferential, ::testing::ValuesIn(drawings::kernel_names()),
                         [](const testing::TestParamInfo<std::string>& kernel) { return kernel.param; });

}  // namespace
