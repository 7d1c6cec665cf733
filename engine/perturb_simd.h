// The perturbation step of perturb_pixel (perturb_kernel_scalar.cpp) on the lanes of a vector,
// a pixel a lane: the same operations in the same order, so that every lane gives its pixel
// the steps the plain step gives. A lane whose pixel ends takes the next pixel at once. The
// orbit's values are gathered lane by lane; the bilinear blocks are looked up lane by lane only
// where a lane's delta is small enough for one (first_fit), which after a pixel's first steps
// is seldom. Like kernel_simd.h, included by one file per instruction set, with internal
// linkage throughout.
#pragma once

#include <cstdint>

#include "kernels.h"
#include "perturb_step.h"

namespace {

template <class V>
void perturb_lanes(const PerturbReference& r, const PerturbPixel* pixels, int count, int* steps,
                   long& iterations) {
  using D = typename V::D;
  using M = typename V::M;
  constexpr int L = V::kLanes;
  alignas(64) double dx[L], dy[L], dcx[L], dcy[L], zx[L], zy[L], margin[L], size[L];
  alignas(64) double ax[L], ay[L], bx[L], by[L];
  int m[L], step[L], pixel[L], block_steps[L];
  Recurrence recurrence[L];
  unsigned live = 0;
  int next = 0;
  // Lane l takes the next pixel, if there is one.
  auto take = [&](int l) {
    if (next < count) {
      const PerturbPixel& p = pixels[next];
      dx[l] = p.dx, dy[l] = p.dy, dcx[l] = p.dcx, dcy[l] = p.dcy;
      m[l] = p.m;
      step[l] = p.step + 1;
      pixel[l] = next++;
      recurrence[l] = Recurrence();
      live |= 1u << l;
    } else {
      dx[l] = dy[l] = dcx[l] = dcy[l] = 0;
      m[l] = 0;
      step[l] = 0;
      live &= ~(1u << l);
    }
  };
  for (int l = 0; l < L; ++l) take(l);
  const D two = V::set1(2.0), vanish = V::set1(kSquaresVanish);
  // A delta's parts, as zeros with their signs where both are below kSquaresVanish.
  auto vanishing = [&](D& qx, D& qy) {
    const M small = V::bit_and(V::lt(V::abs(qx), vanish), V::lt(V::abs(qy), vanish));
    qx = V::blend(qx, V::sign_zero(qx), small);
    qy = V::blend(qy, V::sign_zero(qy), small);
  };
  // square() of perturb_step.h
  auto square = [&](D v) {
    const D w = V::blend(v, V::zero(), V::lt(V::abs(v), vanish));
    return V::mul(w, w);
  };
  while (live) {
    iterations += __builtin_popcount(live);
    D vdx = V::load(dx), vdy = V::load(dy);
    D qx = vdx, qy = vdy;
    vanishing(qx, qy);
    V::store(size, V::add(V::mul(qx, qx), V::mul(qy, qy)));
    unsigned blocked = 0;
    for (int l = 0; l < L; ++l) {
      zx[l] = r.zx[m[l]];
      zy[l] = r.zy[m[l]];
      if (!r.table || !(live >> l & 1) || m[l] < 1 || m[l] > r.blocks || !(size[l] < r.first_fit[m[l] - 1])) continue;
      const PerturbBlock* b = r.longest(r.table, m[l], size[l], r.limit - step[l] + 1);
      if (!b) continue;
      blocked |= 1u << l;
      ax[l] = b->ax, ay[l] = b->ay, bx[l] = b->bx, by[l] = b->by;
      block_steps[l] = b->steps;
    }
    const D vzx = V::load(zx), vzy = V::load(zy), vdcx = V::load(dcx), vdcy = V::load(dcy);
    // 2 (Zx dx - Zy dy) + (qx qx - qy qy) + dcx, 2 (Zx dy + Zy dx) + 2 qx qy + dcy
    D nx = V::add(V::add(V::mul(two, V::sub(V::mul(vzx, vdx), V::mul(vzy, vdy))),
                         V::sub(V::mul(qx, qx), V::mul(qy, qy))),
                  vdcx);
    D ny = V::add(V::add(V::mul(two, V::add(V::mul(vzx, vdy), V::mul(vzy, vdx))), V::mul(V::mul(two, qx), qy)),
                  vdcy);
    if (blocked) {
      const M with = V::from_bits(blocked);
      for (int l = 0; l < L; ++l)
        if (!(blocked >> l & 1)) ax[l] = ay[l] = bx[l] = by[l] = 0;
      const D vax = V::load(ax), vay = V::load(ay), vbx = V::load(bx), vby = V::load(by);
      // (Ax dx - Ay dy) + (Bx dcx - By dcy), (Ax dy + Ay dx) + (Bx dcy + By dcx)
      const D lx = V::add(V::sub(V::mul(vax, vdx), V::mul(vay, vdy)), V::sub(V::mul(vbx, vdcx), V::mul(vby, vdcy)));
      const D ly = V::add(V::add(V::mul(vax, vdy), V::mul(vay, vdx)), V::add(V::mul(vbx, vdcy), V::mul(vby, vdcx)));
      nx = V::blend(nx, lx, with);
      ny = V::blend(ny, ly, with);
    }
    for (int l = 0; l < L; ++l) {
      if (blocked >> l & 1) {
        m[l] += block_steps[l];
        step[l] += block_steps[l] - 1;
      } else {
        ++m[l];
      }
      zx[l] = r.zx[m[l]];
      zy[l] = r.zy[m[l]];
      margin[l] = r.margin[m[l]];
    }
    vdx = nx, vdy = ny;
    qx = vdx, qy = vdy;
    vanishing(qx, qy);
    const D delta = V::add(V::mul(qx, qx), V::mul(qy, qy));
    const D wzx = V::load(zx), wzy = V::load(zy);
    const unsigned escaped = V::movemask(
        V::ge(V::add(V::mul(two, V::add(V::mul(wzx, vdx), V::mul(wzy, vdy))), delta), V::load(margin)));
    const D x = V::add(wzx, vdx), y = V::add(wzy, vdy);
    const unsigned inward = V::movemask(V::lt(V::add(square(x), square(y)), delta));
    alignas(64) double xs[L], ys[L];
    V::store(dx, vdx);
    V::store(dy, vdy);
    V::store(xs, x);
    V::store(ys, y);
    for (int l = 0; l < L; ++l) {
      if (!(live >> l & 1)) continue;
      if ((escaped >> l & 1) || step[l] >= r.limit) {
        steps[pixel[l]] = step[l];
        take(l);
        continue;
      }
      rebase_or_repeat(r, inward >> l & 1, xs[l], ys[l], dx[l], dy[l], m[l]);
      step[l] = recurrence[l].after(r, dx[l], dy[l], m[l], step[l]) + 1;
    }
  }
}

}  // namespace
