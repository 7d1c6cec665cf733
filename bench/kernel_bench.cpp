// The escape-time kernels of the table alone, on one column of points that never escape
// (inside the main cardioid): iterations per second of each kernel, with and without the cycle
// shortcut, on one thread and on every hardware thread (one column each).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "kernels.h"
#include "processors.h"

namespace {

constexpr int kRows = 480;
constexpr int kSteps = 4096;

// One column's arrays, as the renderer core lays them out.
struct ColumnBuffers {
  std::vector<double> d = std::vector<double>(4 * (kRows + MandelColumn::kPad));
  std::vector<int32_t> rows = std::vector<int32_t>(kRows + MandelColumn::kPad);
  std::vector<MandelEscape> escapes = std::vector<MandelEscape>(kRows);
  MandelColumn col;

  ColumnBuffers() {
    const int n = kRows + MandelColumn::kPad;
    col.x = d.data();
    col.y = col.x + n;
    col.cycle_x = col.y + n;
    col.cycle_y = col.cycle_x + n;
    col.row = rows.data();
  }
};

void InteriorColumn(benchmark::State& state) {
  const MandelKernelEntry& entry = mandel_kernels().begin()[state.range(0)];
  const bool cycles = state.range(1) != 0;
  if (!entry.available()) {
    state.SkipWithError("not available on this processor");
    return;
  }
  const MandelKernel kernel = entry.run;
  ColumnBuffers b;
  // c from -0.1 + 0.1i down to -0.1 - 0.1i: every point stays inside, every step counts.
  for (auto _ : state) {
    mandel_column_start(b.col, kRows, 0, -0.1, 0.1, 0.2 / (kRows - 1));
    benchmark::DoNotOptimize(kernel(b.col, 0, kSteps, b.escapes.data(), cycles));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kRows} * kSteps);
  state.SetLabel(std::string(entry.name) + (cycles ? " cycles" : ""));
}

// Every kernel of the table; the first, the plain iteration, ignores the cycle shortcut.
void Arguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < mandel_kernels().count; ++k)
    for (int cycles : {0, 1})
      if (k > 0 || cycles == 0) b->Args({k, cycles});
}

const int kAllThreads = usable_processors();

BENCHMARK(InteriorColumn)->Apply(Arguments)->Threads(1)->UseRealTime();
BENCHMARK(InteriorColumn)->Apply(Arguments)->Threads(kAllThreads)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
