// The escape-time kernels: a range of steps for the points of one screen column, on the
// vector unit chosen at run time. Every kernel gives bit for bit what the plain scalar
// iteration gives: the same IEEE double operations in the same order, nothing fused that
// would round differently.
#pragma once

#include <cstdint>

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

// The plain iteration, one point at a time; it ignores detect_cycles.
int mandel_kernel_scalar(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_sse2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_avx2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_avx512(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);

// Sets up a column of `rows` points at step 0.
void mandel_column_start(MandelColumn& col, int rows, int top, double cx, double y2, double step_y);

enum class MandelDispatch { automatic, scalar, sse2, avx2, avx512 };

// The SSE2 kernel is built for x86-64, and for WebAssembly, whose SIMD the SSE2 intrinsics map
// onto one for one; the AVX2 and AVX-512 kernels for x86-64 alone.
#if defined(__x86_64__) || defined(__wasm_simd128__)
#define CARDIOLUX_SSE2_KERNEL 1
#endif
#if defined(__x86_64__)
#define CARDIOLUX_AVX512_KERNEL 1
#endif

// Chooses the kernel of the next drawings. automatic: the one the environment pins with
// CARDIOLUX_KERNEL=scalar|sse2|avx2|avx512 (or CARDIOLUX_SCALAR=1) when it is available, else the
// widest the processor has.
void mandel_set_dispatch(MandelDispatch d);
bool mandel_dispatch_available(MandelDispatch d);
// The kernel the next drawing runs: never automatic, always available.
MandelDispatch mandel_dispatch_in_use();
MandelKernel mandel_kernel(MandelDispatch d);
const char* mandel_dispatch_name(MandelDispatch d);
