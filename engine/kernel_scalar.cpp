// The scalar kernel and the column bookkeeping every kernel shares.
#include "kernels.h"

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
  col.fresh = false;
  return found;
}

void mandel_column_start(MandelColumn& col, int rows, int top, double cx, double y2, double step_y) {
  col.cx = cx;
  col.top = top;
  col.y2 = y2;
  col.step_y = step_y;
  col.count = rows;
  col.fresh = true;
}
