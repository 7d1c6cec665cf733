// The escape-time kernels: a range of steps for the points of one screen column, on the
// vector unit chosen at run time. Every kernel gives bit for bit what the plain scalar
// iteration gives: the same IEEE double operations in the same order, nothing fused that
// would round differently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A point whose sum first reached 4 at step `steps`.
struct MandelEscape {
  int32_t steps;
  int32_t row;
};

// The points of one column still being iterated, packed at the front of their arrays, which
// hold kPad more entries: a kernel may read whole vectors past the last point.
struct MandelColumn {
  static constexpr int kPad = 32;
  double cx = 0;  // c of the point in row p: (cx, y2 - (top + p) * step_y)
  double y2 = 0, step_y = 0;
  int top = 0;
  int count = 0;
  bool fresh = false;  // the points are rows 0 .. count-1 at step 0 (z = 0); no array is read
  int32_t* row = nullptr;
  double* x = nullptr;  // z
  double* y = nullptr;
  double* cycle_x = nullptr;  // z saved at a power-of-two step, to find exact cycles
  double* cycle_y = nullptr;
};

// Iterates every point of `col` from step `from` to step `to` (from < to). A point whose sum
// reaches 4 gets an entry at `out` and leaves the column; with detect_cycles, so does a point
// whose z comes back exactly to its saved z (it can never escape), without an entry. The
// points left stay packed, in order. Returns the entries written.
using MandelKernel = int (*)(MandelColumn& col, int from, int to, MandelEscape* out,
                             bool detect_cycles);

// The kernels, one file each (kernel_NAME.cpp), reached through the table below. The plain
// iteration, one point at a time, ignores detect_cycles.
int mandel_kernel_scalar(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_sse2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_avx2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_avx512(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);

// Sets up a column of `rows` points at step 0.
void mandel_column_start(MandelColumn& col, int rows, int top, double cx, double y2, double step_y);

// The SSE2 kernel is built for x86-64, and for WebAssembly, whose SIMD the SSE2 intrinsics map
// onto one for one; the AVX2 and AVX-512 kernels for x86-64 alone.
#if defined(__x86_64__) || defined(__wasm_simd128__)
#define CARDIOLUX_SSE2_KERNEL 1
#endif
#if defined(__x86_64__)
#define CARDIOLUX_AVX512_KERNEL 1
#endif

// A kernel of the table: the dispatcher, CARDIOLUX_KERNEL, the benchmarks and the tests all
// take the kernels from it, so a kernel in the table is dispatched, timed and held to the
// plain iteration alike.
struct MandelKernelEntry {
  const char* name;      // as CARDIOLUX_KERNEL and the tools name it
  bool (*available)();   // whether this processor runs it
  MandelKernel run;
};

// Every kernel built in, from the plain scalar iteration (first, always available) to the
// widest vectors: the automatic choice is the last one this processor runs.
struct MandelKernelTable {
  const MandelKernelEntry* first;
  int count;
  const MandelKernelEntry* begin() const { return first; }
  const MandelKernelEntry* end() const { return first + count; }
};
MandelKernelTable mandel_kernels();
// The kernels this processor runs, in the table's order.
std::vector<const MandelKernelEntry*> mandel_kernels_available();
// The kernel of that name, or nullptr.
const MandelKernelEntry* mandel_kernel_named(const std::string& name);

// Chooses the kernel of the next drawings: an entry of the table, or nullptr for the automatic
// choice, which is the kernel the environment pins with CARDIOLUX_KERNEL=NAME (or the scalar
// one with CARDIOLUX_SCALAR=1) when this processor runs it, else the last available one. A
// CARDIOLUX_KERNEL that names no kernel, or one this processor cannot run, is said once on
// the standard error, with the kernels there are.
void mandel_set_kernel(const MandelKernelEntry* kernel);
// The kernel the next drawing runs: always one this processor runs.
const MandelKernelEntry& mandel_kernel_in_use();
