// The scalar kernel, the column bookkeeping every kernel shares, and the run-time choice.
#include "mandel_kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// automatic here means that no kernel is forced, which leaves the choice to the environment and
// then to the processor.
std::atomic<MandelDispatch> g_forced{MandelDispatch::automatic};

// CARDIOLUX_KERNEL=scalar|sse2|avx2 pins a kernel (CARDIOLUX_SCALAR=1, the older switch, the
// scalar one), so that a report can say which path drew; automatic when unset or unknown.
MandelDispatch environment_choice() {
  // A name that matches none of the three falls through to the older switch below, so
  // CARDIOLUX_SCALAR=1 still counts then.
  if (const char* v = std::getenv("CARDIOLUX_KERNEL")) {
    for (MandelDispatch d : {MandelDispatch::scalar, MandelDispatch::sse2, MandelDispatch::avx2})
      if (std::strcmp(v, mandel_dispatch_name(d)) == 0) return d;
  }
  const char* scalar = std::getenv("CARDIOLUX_SCALAR");
  if (scalar && std::strcmp(scalar, "1") == 0) return MandelDispatch::scalar;
  return MandelDispatch::automatic;
}

}  // namespace

int mandel_kernel_scalar(MandelColumn& col, int from, int to, MandelEscape* out, bool) {
  int found = 0, kept = 0;
  for (int i = 0; i < col.count; ++i) {
    const int32_t row = col.fresh ? i : col.row[i];
    double iter_x = col.fresh ? 0 : col.x[i], iter_y = col.fresh ? 0 : col.y[i];
    const double pos_x = col.cx, pos_y = col.y2 - (col.top + row) * col.step_y;
    int pasos = from;
    bool escaped = false;
    while (!escaped && pasos < to) {
      const double temp_x = iter_x * iter_x - iter_y * iter_y + pos_x;
      iter_y = iter_x * iter_y * 2.0 + pos_y;
      iter_x = temp_x;
      ++pasos;
      // Tested after the step is counted, so a recorded step lies between from + 1 and to. A sum
      // of exactly 4 counts as escaped.
      escaped = iter_x * iter_x + iter_y * iter_y >= 4.0;
    }
    if (escaped) {
      out[found++] = {pasos, row};
    } else {
      col.row[kept] = row;
      col.x[kept] = iter_x;
      col.y[kept] = iter_y;
      ++kept;
    }
  }
  col.count = kept;
  // From here on the points resume from the packed arrays, so the next call's from has to be this
  // call's to.
  col.fresh = false;
  return found;
}

void mandel_column_start(MandelColumn& col, int rows, int top, double cx, double y2, double step_y) {
  col.cx = cx;
  col.top = top;
  col.y2 = y2;
  col.step_y = step_y;
  col.count = rows;
  // While this is set the kernel takes row i and z = 0 without reading the arrays, so they need no
  // filling here.
  col.fresh = true;
}

void mandel_set_dispatch(MandelDispatch d) { g_forced.store(d); }

bool mandel_dispatch_available(MandelDispatch d) {
  switch (d) {
    case MandelDispatch::automatic:
    case MandelDispatch::scalar:
      return true;
#if defined(__x86_64__)
    case MandelDispatch::sse2:
      return true;
    case MandelDispatch::avx2:
      // Both features are required: a processor with AVX2 but no FMA is refused.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    // In a build for another architecture the two vector kernels land here and count as
    // unavailable.
    default:
      return false;
  }
}

MandelDispatch mandel_dispatch_in_use() {
  const MandelDispatch forced = g_forced.load();
  // A forced kernel that cannot run here is passed over without an error, and the choice goes on
  // to the environment, then to the widest available.
  if (forced != MandelDispatch::automatic && mandel_dispatch_available(forced)) return forced;
  const MandelDispatch pinned = environment_choice();
  if (pinned != MandelDispatch::automatic && mandel_dispatch_available(pinned)) return pinned;
  if (mandel_dispatch_available(MandelDispatch::avx2)) return MandelDispatch::avx2;
  if (mandel_dispatch_available(MandelDispatch::sse2)) return MandelDispatch::sse2;
  return MandelDispatch::scalar;
}

MandelKernel mandel_kernel(MandelDispatch d) {
  switch (d) {
#if defined(__x86_64__)
    case MandelDispatch::sse2: return mandel_kernel_sse2;
    case MandelDispatch::avx2: return mandel_kernel_avx2;
#endif
    // Also answers for automatic, which is not resolved here: mandel_dispatch_in_use gives the
    // concrete choice to pass in.
    default: return mandel_kernel_scalar;
  }
}

const char* mandel_dispatch_name(MandelDispatch d) {
  switch (d) {
    case MandelDispatch::automatic: return "automatic";
    case MandelDispatch::scalar: return "scalar";
    case MandelDispatch::sse2: return "sse2";
    case MandelDispatch::avx2: return "avx2";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}
