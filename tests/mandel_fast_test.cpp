// The fast renderer against the plain scalar transcription: the same screen, result, polls
// and keys for every kernel and thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "column_pool.h"
#include "drawings.h"
#include "kernels.h"
#include "mandel.h"
#include "oracle_mandelbrot.h"
#include "program_end.h"

namespace {

using drawings::Drawing;
using drawings::Outcome;
using drawings::View;

constexpr View kDefault{-2.5, -1.2, 0.7, 1.2};
constexpr View kDeep{-0.743644387, 0.131825529, -0.743643387, 0.131826279};
// About the smallest zoom-grid step deep down: neighbouring columns share their c.
constexpr View kNarrow{-0.743643887, 0.131825904, -0.743643887 + 1e-14, 0.131825904 + 7.5e-15};
constexpr View kInside{-0.2, -0.1, 0.05, 0.1};    // main cardioid: every point reaches the limit
constexpr View kCusp{0.2501, -1e-6, 0.2601, 1e-6};  // right of the cusp: escapes after 30 to 320 steps
constexpr View kFar{10, 10, 11, 11};               // every point escapes at once
// Steps of exactly 1/128 on a 64 x 48 grid: c = -2 at (0, 47), whose sum is exactly 4 forever.
constexpr View kFour{-2, 0, -2 + 63.0 / 128, 47.0 / 128};

class MandelFast : public ::testing::Test {
 protected:
  void TearDown() override { drawings::restore_renderer(); }

  // The oracle once, then every kernel on 1, 2, 3 and all threads.
  void expect_same(const std::vector<Drawing>& sequence, const std::string& keys = "") {
    const Outcome expected = drawings::draw(oracle_mandelbrot, sequence, keys);
    for (int threads : {1, 2, 3, drawings::hardware_threads()}) {
      for (const MandelKernelEntry* k : mandel_kernels_available()) {
        mandel_set_threads(threads);
        mandel_set_kernel(k);
        const Outcome got = drawings::draw(Mandelbrot, sequence, keys);
        EXPECT_TRUE(got == expected) << sequence.back().name << ": " << k->name
                                     << " on " << threads << " threads, result " << got.result
                                     << " (" << expected.result << "), polls " << got.polls
                                     << " (" << expected.polls << ")";
      }
    }
  }
};

TEST_F(MandelFast, PaintsWhatThePlainIterationPaints) {
  const Drawing table[] = {
      {"default view", kDefault, 256, 0, 0},
      {"default view, direct", kDefault, 300, 1, 1},
      {"limit 1", kDefault, 1, 1, 0},
      {"limit 63, no pass", kDefault, 63, 0, 1},
      {"limit 63, direct", kDefault, 63, 1, 0},
      {"limit 64", kDefault, 64, 0, 1},
      {"limit 65", kDefault, 65, 0, 0},
      {"limit 65, direct", kDefault, 65, 1, 1},
      {"deep view", kDeep, 600, 0, 1, 160, 120},
      {"deep view, 10240", kDeep, 10240, 0, 0, 8, 6},
      {"deep view, 10240, direct", kDeep, 10240, 1, 1, 40, 30},
      {"narrow view", kNarrow, 500, 0, 0, 64, 48},
      {"narrow view, direct", kNarrow, 1000, 1, 1, 64, 48},
      {"every point inside", kInside, 1000, 0, 1, 32, 24},
      {"every point inside, direct", kInside, 1000, 1, 0, 64, 48},
      {"slow escapes, 32767", kCusp, 32767, 0, 1, 16, 12},
      {"far outside, 32767", kFar, 32767, 0, 0, 64, 48},
      {"far outside, 32767, direct", kFar, 32767, 1, 1},
      {"a sum of exactly 4", kFour, 100, 1, 0, 64, 48},
      {"a sum of exactly 4, progressive", kFour, 128, 0, 1, 64, 48},
  };
  for (const Drawing& d : table) expect_same({d});
}

TEST_F(MandelFast, AKeyStopsAfterTheSameColumnAndTheNextDrawingIsWhole) {
  const Drawing progressive{"progressive", kDefault, 256, 0, 1};
  const Drawing deep_direct{"deep, direct", kDeep, 10240, 1, 0};
  const Drawing after{"after a stop", kDefault, 300, 1, 0};
  expect_same({progressive}, "F1@700");     // in the second pass, function key
  expect_same({{"last column", kDefault, 128, 0, 0}}, "x@1280");  // the very last poll
  expect_same({deep_direct}, "Esc@3");      // the workers are far ahead when it comes
  expect_same({deep_direct, after}, "Up@5");
  expect_same({progressive, progressive}, "a@100");
}

TEST_F(MandelFast, ATileGivesItsPartOfTheWholePicture) {
  constexpr int kColumns = 24, kRows = 18, kLimit = 3000;
  const double step_x = (kDeep.x2 - kDeep.x1) / (kColumns - 1);
  const double step_y = (kDeep.y2 - kDeep.y1) / (kRows - 1);
  // Escape steps by (picture column, picture row) of a tile.
  auto escapes = [&](int left, int columns, int top, int rows, std::map<std::pair<int, int>, int>& into) {
    column_pool::start({columns, rows, kDeep.x1, kDeep.y2, step_x, step_y, top, left}, kLimit, kLimit);
    for (int k = 0; k < columns; ++k) {
      const column_pool::Escapes e = column_pool::wait_column(k, kLimit);
      for (int i = 0; i < e.count; ++i) into[{left + k, top + e.begin[i].row}] = e.begin[i].steps;
    }
    column_pool::finish();
  };
  for (const MandelKernelEntry* k : mandel_kernels_available()) {
    mandel_set_kernel(k);
    std::map<std::pair<int, int>, int> whole, tiles;
    escapes(0, kColumns, 0, kRows, whole);
    escapes(0, kColumns, 0, 7, tiles);        // a band of rows
    escapes(0, 5, 7, kRows - 7, tiles);       // and tiles of the rest
    escapes(5, kColumns - 5, 7, kRows - 7, tiles);
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(tiles, whole) << k->name;
  }
}

// A job whose columns go to the sink alone gives each column once, with the escapes a kept
// job gives, and leaves the pool as clean for the explorer's next drawing.
TEST_F(MandelFast, AJobForTheSinkAloneGivesTheEscapesOfAKeptOne) {
  // Columns of 70 points go 3 to a task: 301 of them end in a task of one, and handed out 7
  // apart, the last turn has places past the end.
  constexpr int kColumns = 301, kRows = 70, kLimit = 2000, kTop = 5, kLeft = 11;
  const double step_x = (kDeep.x2 - kDeep.x1) / (kColumns + kLeft - 1);
  const double step_y = (kDeep.y2 - kDeep.y1) / (kRows + kTop - 1);
  const column_pool::Grid grid{kColumns, kRows, kDeep.x1, kDeep.y2, step_x, step_y, kTop, kLeft};
  using Steps = std::map<std::pair<int, int>, int>;
  Steps kept;
  column_pool::start(grid, kLimit, kLimit);
  for (int k = 0; k < kColumns; ++k) {
    const column_pool::Escapes e = column_pool::wait_column(k, kLimit);
    for (int i = 0; i < e.count; ++i) kept[{k, e.begin[i].row}] = e.begin[i].steps;
  }
  column_pool::finish();
  const uint64_t useful = column_pool::useful_iterations();
  ASSERT_FALSE(kept.empty());
  struct Given {
    std::mutex mutex;
    Steps steps;
    std::vector<int> times = std::vector<int>(kColumns);
  };
  const column_pool::Sink sink{[](void* context, int k, const MandelEscape* escapes, int count) {
                                 Given& g = *static_cast<Given*>(context);
                                 std::lock_guard<std::mutex> lock(g.mutex);
                                 ++g.times[k];
                                 for (int i = 0; i < count; ++i) g.steps[{k, escapes[i].row}] = escapes[i].steps;
                               },
                               nullptr};
  for (int threads : {1, 2, drawings::hardware_threads()})
    for (const MandelKernelEntry* k : mandel_kernels_available()) {
      mandel_set_threads(threads);
      mandel_set_kernel(k);
      Given given;
      column_pool::Sink to_given = sink;
      to_given.context = &given;
      column_pool::compute_all(grid, kLimit, to_given, 7);
      EXPECT_EQ(given.steps, kept) << k->name << " on " << threads << " threads";
      EXPECT_EQ(given.times, std::vector<int>(kColumns, 1)) << k->name << " on " << threads << " threads";
      EXPECT_EQ(column_pool::useful_iterations(), useful);
    }
  mandel_set_threads(0);
  expect_same({{"after a job for the sink alone", kDefault, 256, 0, 1}});
}

TEST_F(MandelFast, AKeepAliveThatThrowsMidDrawingLeavesTheWorkersClean) {
  // As when the window is closed while a picture is being computed. The keep-alive runs at
  // least once per column waited for, so its 20th call always comes within the first 20
  // columns: on one thread from inside a stage the painter computes itself, on all threads
  // while the workers are deep in a job that is far from done.
  static int calls;
  const column_pool::KeepAlive closes_the_window = [] {
    if (++calls == 20) throw ProgramEnd{};
  };
  constexpr int kColumns = 64, kRows = 48, kLimit = 10240;
  const double step_x = (kDeep.x2 - kDeep.x1) / (kColumns - 1);
  const double step_y = (kDeep.y2 - kDeep.y1) / (kRows - 1);
  for (int threads : {1, drawings::hardware_threads()}) {
    mandel_set_threads(threads);
    for (const MandelKernelEntry* kernel : mandel_kernels_available()) {
      mandel_set_kernel(kernel);
      calls = 0;
      column_pool::start({kColumns, kRows, kDeep.x1, kDeep.y2, step_x, step_y}, 64, kLimit);
      EXPECT_THROW(
          for (int k = 0; k < kColumns; ++k) column_pool::wait_column(k, kLimit, closes_the_window),
          ProgramEnd)
          << kernel->name << " on " << threads << " threads";
      column_pool::finish();
      EXPECT_EQ(calls, 20) << "nothing calls the keep-alive once it threw";
    }
  }
  mandel_set_threads(0);
  mandel_set_kernel(nullptr);
  expect_same({{"after a thrown keep-alive", kDeep, 2000, 0, 1, 64, 48}});
}

TEST_F(MandelFast, TheEnvironmentPinsAKernel) {
  struct Case {
    const char *kernel, *scalar;
    const char* want;  // nullptr: the automatic choice
  };
  const std::vector<const MandelKernelEntry*> available = mandel_kernels_available();
  const MandelKernelEntry* const best = available.back();
  std::vector<Case> cases = {
      {"fastest", nullptr, nullptr}, {"", nullptr, nullptr},         {nullptr, "1", "scalar"},
      {nullptr, "0", nullptr},       {nullptr, nullptr, nullptr},    {"fastest", "1", "scalar"},
  };
  for (const MandelKernelEntry& k : mandel_kernels()) {
    cases.push_back({k.name, nullptr, k.available() ? k.name : nullptr});
    cases.push_back({k.name, "1", k.available() ? k.name : "scalar"});
  }
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    c.kernel ? setenv("CARDIOLUX_KERNEL", c.kernel, 1) : unsetenv("CARDIOLUX_KERNEL");
    c.scalar ? setenv("CARDIOLUX_SCALAR", c.scalar, 1) : unsetenv("CARDIOLUX_SCALAR");
    EXPECT_STREQ(mandel_kernel_in_use().name, c.want ? c.want : best->name)
        << (c.kernel ? c.kernel : "-") << " " << (c.scalar ? c.scalar : "-");
  }
  testing::internal::GetCapturedStderr();
  setenv("CARDIOLUX_KERNEL", "scalar", 1);
  mandel_set_kernel(best);
  EXPECT_EQ(&mandel_kernel_in_use(), best) << "an explicit choice wins";
  unsetenv("CARDIOLUX_KERNEL");
  unsetenv("CARDIOLUX_SCALAR");
}

TEST_F(MandelFast, AKernelNamedInVainIsSaidOnceWithTheKernelsThereAre) {
  static int run = 0;  // a value of its own each time: each is said once
  const std::string value = "no-such-kernel-" + std::to_string(++run);
  unsetenv("CARDIOLUX_SCALAR");
  setenv("CARDIOLUX_KERNEL", value.c_str(), 1);
  testing::internal::CaptureStderr();
  const MandelKernelEntry& first = mandel_kernel_in_use();
  const MandelKernelEntry& again = mandel_kernel_in_use();
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("CARDIOLUX_KERNEL");
  EXPECT_EQ(&first, mandel_kernels_available().back()) << "the automatic choice stays";
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("cardiolux: CARDIOLUX_KERNEL=" + value + " ignored: no such kernel", 0), 0u) << said;
  std::string all, here;
  for (const MandelKernelEntry& k : mandel_kernels()) {
    all += (all.empty() ? "" : ", ") + std::string(k.name);
    if (k.available()) here += (here.empty() ? "" : ", ") + std::string(k.name);
  }
  EXPECT_NE(said.find("kernels: " + all + ";"), std::string::npos) << said;
  EXPECT_NE(said.find("available here: " + here + ")"), std::string::npos) << said;
}

#if defined(__x86_64__)
// Our own CPUID and XGETBV reading against the compiler's run-time library, which asks the
// same of the processor and the operating system by a code of its own; the widest kernel
// they allow is the automatic choice.
TEST_F(MandelFast, TheWidestKernelIsTheOneTheProcessorAndSystemAllow) {
  const MandelKernelEntry* avx512 = mandel_kernel_named("avx512");
  ASSERT_NE(avx512, nullptr);
  EXPECT_EQ(avx512->available(), __builtin_cpu_supports("avx512f") != 0);
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const char* const widest = avx512->available() ? "avx512" : avx2 ? "avx2" : "sse2";
  unsetenv("CARDIOLUX_KERNEL");
  unsetenv("CARDIOLUX_SCALAR");
  EXPECT_STREQ(mandel_kernel_in_use().name, widest);
}
#endif

}  // namespace
