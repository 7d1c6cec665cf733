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

// The points of one column still being iterated, packed at the front of their arrays.
// The kPad entries after the last point hold NaN, so that a kernel may load whole vectors
// past it: NaN never passes the escape test and never equals a saved z.
struct MandelColumn {
  static constexpr int kPad = 32;
  double cx = 0;  // real part of c, shared by the whole column
  int count = 0;
  int32_t* row = nullptr;  // screen row; a kernel sets -1 for a point that leaves
  double* cy = nullptr;
  double* x = nullptr;  // z
  double* y = nullptr;
  double* cycle_x = nullptr;  // z saved at the last power-of-two step, to find exact cycles
  double* cycle_y = nullptr;
};

// Iterates every point of `col` from step `from` to step `to` (from < to). A point whose sum
// reaches 4 gets an entry at `out` and row -1. With detect_cycles, a point whose z comes back
// exactly to its saved z can never escape: it gets row -1 and no entry. Returns the entries.
using MandelKernel = int (*)(MandelColumn& col, int from, int to, MandelEscape* out,
                             bool detect_cycles);

// The plain iteration, one point at a time; it ignores detect_cycles.
int mandel_kernel_scalar(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_sse2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);
int mandel_kernel_avx2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);

// Sets up a column for step 0: rows 0 to rows-1, z = 0, c = (cx, y2 - row * step_y).
void mandel_column_start(MandelColumn& col, int rows, double cx, double y2, double step_y);
// Packs the points still iterated (row >= 0) to the front and refills the padding.
void mandel_column_compact(MandelColumn& col);

enum class MandelDispatch { automatic, scalar, sse2, avx2 };

// Chooses the kernel of the next drawings. automatic: the widest the processor has, or the
// scalar one when the environment sets CARDIOLUX_SCALAR=1 (so a report can say which drew).
void mandel_set_dispatch(MandelDispatch d);
bool mandel_dispatch_available(MandelDispatch d);
// The kernel the next drawing runs: never automatic, always available.
MandelDispatch mandel_dispatch_in_use();
MandelKernel mandel_kernel(MandelDispatch d);
const char* mandel_dispatch_name(MandelDispatch d);
