// The perturbation step, one pixel at a time: the plain way every kernel is held to.
#include <cmath>

#include "kernels.h"
#include "perturb_step.h"

namespace {

// Whether a delta is large enough for a dc below a double's range not to count.
bool exact_enough(double x, double y) { return std::fabs(x) >= kExactDeltaFloor || std::fabs(y) >= kExactDeltaFloor; }

// Where the pixel stands before the step doubles cannot take, for the exact deltas.
int back_to_exact(PerturbPixel& pixel, double dx, double dy, int m, int step) {
  pixel.dx = dx, pixel.dy = dy, pixel.m = m, pixel.step = step - 1;
  return kBackToExact;
}

}  // namespace

int perturb_pixel(const PerturbReference& r, PerturbPixel& pixel, int stop, long& iterations) {
  const double* zx = r.zx;
  const double* zy = r.zy;
  const double* margin = r.margin;
  const double dcx = pixel.dcx, dcy = pixel.dcy;
  const double plain_dcx = r.dc_scaled ? 0.0 : dcx, plain_dcy = r.dc_scaled ? 0.0 : dcy;
  double dx = pixel.dx, dy = pixel.dy;
  int m = pixel.m;
  Recurrence recurrence;
  for (int step = pixel.step + 1;; ++step) {
    ++iterations;
    double qx = dx, qy = dy;
    vanishing_squares(qx, qy);
    const double size = qx * qx + qy * qy;
    int block = -1, block_steps = 0;
    if (r.blocks && size < r.blocks->fit[m]) block = r.blocks->longest_holding(m, size, r.limit - step + 1, block_steps);
    if (block >= 0) {
      const PerturbBlocks& b = *r.blocks;
      const double ax = b.ax[block], ay = b.ay[block], bx = b.bx[block], by = b.by[block];
      const double nx = (ax * dx - ay * dy) + (bx * dcx - by * dcy);
      const double ny = (ax * dy + ay * dx) + (bx * dcy + by * dcx);
      if (r.dc_scaled && !exact_enough(nx, ny)) return back_to_exact(pixel, dx, dy, m, step);
      dx = nx;
      dy = ny;
      m += block_steps;
      step += block_steps - 1;
    } else {
      const double nx = 2 * (zx[m] * dx - zy[m] * dy) + (qx * qx - qy * qy) + plain_dcx;
      const double ny = 2 * (zx[m] * dy + zy[m] * dx) + 2 * qx * qy + plain_dcy;
      if (r.dc_scaled && !exact_enough(nx, ny)) return back_to_exact(pixel, dx, dy, m, step);
      dx = nx;
      dy = ny;
      ++m;
    }
    qx = dx, qy = dy;
    vanishing_squares(qx, qy);
    const double delta = qx * qx + qy * qy;
    if (2 * (zx[m] * dx + zy[m] * dy) + delta >= margin[m] || step >= r.limit) return step;
    const double x = zx[m] + dx, y = zy[m] + dy;
    rebase_or_repeat(r, square(x) + square(y) < delta, x, y, dx, dy, m);
    step = recurrence.after(r, dx, dy, m, step);
    if (step >= stop) {
      pixel.dx = dx, pixel.dy = dy, pixel.m = m, pixel.step = step;
      return -1;
    }
  }
}

void perturb_kernel_scalar(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                           long& iterations) {
  for (int i = 0; i < count; ++i) steps[i] = perturb_pixel(r, pixels[i], stop, iterations);
}
