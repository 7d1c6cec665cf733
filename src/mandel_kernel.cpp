// The scalar kernel, the column bookkeeping every kernel shares, and the run-time choice.
#include "mandel_kernel.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<MandelDispatch> g_forced{MandelDispatch::automatic};

void fill_padding(MandelColumn& col) {
  const double nan = std::nan("");
  for (int i = col.count; i < col.count + MandelColumn::kPad; ++i) {
    col.row[i] = -1;
    col.cy[i] = 0;
    col.x[i] = col.y[i] = nan;
    col.cycle_x[i] = col.cycle_y[i] = 0;
  }
}

bool environment_forces_scalar() {
  const char* v = std::getenv("CARDIOLUX_SCALAR");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

int mandel_kernel_scalar(MandelColumn& col, int from, int to, MandelEscape* out, bool) {
  int found = 0;
  for (int i = 0; i < col.count; ++i) {
    double iter_x = col.x[i], iter_y = col.y[i];
    const double pos_x = col.cx, pos_y = col.cy[i];
    int pasos = from;
    bool escaped = false;
    while (!escaped && pasos < to) {
      const double temp_x = iter_x * iter_x - iter_y * iter_y + pos_x;
      iter_y = iter_x * iter_y * 2.0 + pos_y;
      iter_x = temp_x;
      ++pasos;
      escaped = iter_x * iter_x + iter_y * iter_y >= 4.0;
    }
    if (escaped) {
      out[found++] = {pasos, col.row[i]};
      col.row[i] = -1;
    } else {
      col.x[i] = iter_x;
      col.y[i] = iter_y;
    }
  }
  return found;
}

void mandel_column_start(MandelColumn& col, int rows, double cx, double y2, double step_y) {
  col.cx = cx;
  col.count = rows;
  for (int p = 0; p < rows; ++p) {
    col.row[p] = p;
    col.cy[p] = y2 - p * step_y;
    col.x[p] = col.y[p] = 0;
    col.cycle_x[p] = col.cycle_y[p] = 0;
  }
  fill_padding(col);
}

void mandel_column_compact(MandelColumn& col) {
  int kept = 0;
  for (int i = 0; i < col.count; ++i) {
    if (col.row[i] < 0) continue;
    if (kept != i) {
      col.row[kept] = col.row[i];
      col.cy[kept] = col.cy[i];
      col.x[kept] = col.x[i];
      col.y[kept] = col.y[i];
      col.cycle_x[kept] = col.cycle_x[i];
      col.cycle_y[kept] = col.cycle_y[i];
    }
    ++kept;
  }
  col.count = kept;
  fill_padding(col);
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
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    default:
      return false;
  }
}

MandelDispatch mandel_dispatch_in_use() {
  const MandelDispatch forced = g_forced.load();
  if (forced != MandelDispatch::automatic && mandel_dispatch_available(forced)) return forced;
  if (environment_forces_scalar()) return MandelDispatch::scalar;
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
  return "?";
}
