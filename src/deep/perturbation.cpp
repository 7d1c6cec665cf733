#include "perturbation.h"

namespace deep {

int perturbed_steps(const ReferenceOrbit& orbit, double dcx, double dcy, int limit) {
  const double* zx = orbit.x.data();
  const double* zy = orbit.y.data();
  const int last = orbit.last();
  double dx = 0, dy = 0;
  int m = 0;
  for (int step = 1;; ++step) {
    const double nx = 2 * (zx[m] * dx - zy[m] * dy) + (dx * dx - dy * dy) + dcx;
    const double ny = 2 * (zx[m] * dy + zy[m] * dx) + 2 * dx * dy + dcy;
    dx = nx;
    dy = ny;
    ++m;
    const double x = zx[m] + dx, y = zy[m] + dy;
    const double size = x * x + y * y;
    if (size >= 4 || step >= limit) return step;
    if (size < dx * dx + dy * dy || m == last) {
      dx = x;
      dy = y;
      m = 0;
    }
  }
}

}  // namespace deep
