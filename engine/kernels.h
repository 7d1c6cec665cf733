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
int mandel_kernel_neon(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles);

// Sets up a column of `rows` points at step 0.
void mandel_column_start(MandelColumn& col, int rows, int top, double cx, double y2, double step_y);

// Deep views: pixels iterated as deltas in doubles around a reference orbit (engine/deep/),
// with z = Z + dz and c = C + dc: dz' = 2 Z dz + dz dz + dc. Where z comes nearer 0 than dz
// is large, or the orbit ends, a pixel rebases (dz takes z whole, the orbit starts again from
// step 0); where a block of the bilinear approximation holds its delta, it skips the block's
// steps at once, dz' = A dz + B dc. A pixel back at a delta and orbit step it had, to the
// last bit, repeats itself from there: it skips its whole periods up to near the limit, where
// the blocks shorten. Every kernel performs the plain step's operations in the same order, so
// that every kernel gives every pixel the same steps.
// The blocks of the bilinear approximation, part by part so that lanes gather them. From
// orbit step m (0 .. last) start count[m] blocks, block first[m] + j of 2^j steps, ever longer
// and holding ever less; fit[m] is the first one's radius_squared, 0 where none starts. The
// indices and counts are doubles (whole numbers) for the lanes too; radius_squared has 8
// zeros past its end, for loads of a vector's width from any block.
struct PerturbBlocks {
  const double* ax;
  const double* ay;  // A, complex
  const double* bx;
  const double* by;              // B, complex
  const double* radius_squared;  // the largest squared delta at its start it holds
  const double* first;
  const double* count;
  const double* fit;
  // By m too: the longest block from m, its steps and its radius_squared (0s where none starts).
  const double* longest_block;
  const double* longest_steps;
  const double* longest_fit;

  // The longest block from m of at most `most` steps that holds a delta of squared size
  // `size_squared` (first[m] + j, its steps 2^j), or -1.
  int longest_holding(int m, double size_squared, int most, int& steps) const {
    const int from = static_cast<int>(first[m]), n = static_cast<int>(count[m]);
    int found = -1;
    for (int j = 0; j < n && size_squared < radius_squared[from + j] && (1 << j) <= most; ++j) {
      found = from + j;
      steps = 1 << j;
    }
    return found;
  }
};

struct PerturbReference {
  const double* zx;
  const double* zy;
  const double* margin;  // 4 - |Z|^2 at each step, from the orbit in high precision
  int last;              // the orbit's last step
  int repeat_from;       // -1, or the step Z(last) is, to its last bit: a pixel goes on from there
  int limit;
  const PerturbBlocks* blocks;  // null: no blocks
  int longest_block;            // the steps of the longest block (1 without blocks)
  bool skip_periods;            // whether pixels back where they were skip their periods
  // The pixels' dc is below a double's range (a picture far below 1e-300): each pixel's dc
  // and the blocks' B then come scaled by powers of two that cancel in B dc, and the plain
  // step adds nothing for dc, which a delta of kExactDeltaFloor or more does not feel. A pixel
  // whose next delta would be smaller goes back to the exact deltas, kBackToExact.
  bool dc_scaled;
};

constexpr double kExactDeltaFloor = 0x1p-900;
constexpr int kBackToExact = -3;

// A pixel's dc and where it stands: its delta, the orbit's step m it is a delta to, and the
// last step it has done.
struct PerturbPixel {
  double dcx, dcy;
  double dx = 0, dy = 0;
  int m = 0, step = 0;
};

// The steps of each of `count` pixels until x x + y y >= 4 after a step, or the limit, as the
// explorer counts them, into `steps`; `iterations` grows by the steps iterated, a block
// counting as one. A pixel that has done `stop` steps (stop <= limit) without either gives -1
// instead, its place in `pixels` where it stands then, to go on from in a later call: its
// steps in the end are those of one call without a stop (a block may take it past `stop`).
// With dc_scaled, a pixel gives kBackToExact the same way, where it stands before the step
// that doubles cannot take.
using PerturbKernel = void (*)(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                               long& iterations);

// One pixel, the plain way: what every kernel is held to.
int perturb_pixel(const PerturbReference& r, PerturbPixel& pixel, int stop, long& iterations);

void perturb_kernel_scalar(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                           long& iterations);
void perturb_kernel_sse2(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations);
void perturb_kernel_avx2(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations);
void perturb_kernel_avx512(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                           long& iterations);
void perturb_kernel_neon(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations);

// The SSE2 kernel is built for x86-64, and for WebAssembly, whose SIMD the SSE2 intrinsics map
// onto one for one; the AVX2 and AVX-512 kernels for x86-64 alone.
#if defined(__x86_64__) || defined(__wasm_simd128__)
#define CARDIOLUX_SSE2_KERNEL 1
#endif
#if defined(__x86_64__)
#define CARDIOLUX_AVX512_KERNEL 1
#endif
// The NEON kernel for 64-bit ARM, where every processor has it.
#if defined(__aarch64__)
#define CARDIOLUX_NEON_KERNEL 1
#endif

// A kernel of the table: the dispatcher, CARDIOLUX_KERNEL, the benchmarks and the tests all
// take the kernels from it, so a kernel in the table is dispatched, timed and held to the
// plain iteration alike.
struct MandelKernelEntry {
  const char* name;      // as CARDIOLUX_KERNEL and the tools name it
  bool (*available)();   // whether this processor runs it
  MandelKernel run;
  PerturbKernel perturb;  // the same lanes for deep views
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
