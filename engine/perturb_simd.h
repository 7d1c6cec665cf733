// The perturbation step of perturb_pixel (perturb_kernel_scalar.cpp) on the lanes of a vector,
// a pixel a lane: the same operations in the same order, so that every lane gives its pixel
// the steps the plain step gives. Everything a lane holds stays in vectors, its orbit step and
// steps done too (as doubles, which hold them exactly), the orbit's values gathered by them;
// the blocks of the approximation are looked up in every lane at once; a lane leaves the
// vectors only for what happens seldom: a pixel that ends (the lane takes the next one at
// once), a pixel back where it was.
// What happens seldom in a vector is a branch, so that a step waits only on the step before;
// what one lane or another often needs is a blend, whose cost is known, where a branch would
// guess wrong. (Several vectors at once, each step of one in the shadow of the others', ran
// slower: their branches mixed, more of them guessed wrong.)
// Like kernel_simd.h, included by one file per instruction set, with internal linkage
// throughout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kernels.h"
#include "perturb_step.h"

namespace {

template <class V>
class PerturbVector {
  using D = typename V::D;
  using M = typename V::M;
  static constexpr int L = V::kLanes;

 public:
  // The lanes take the pixels in order, each the next one as its pixel ends; `steps` takes
  // their steps.
  PerturbVector(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps)
      : r_(&r), pixels_(pixels), count_(count), stop_(stop), steps_(steps) {
    for (int l = 0; l < L; ++l) take(l);
    fill();
  }

  bool live() const { return live_ != 0; }

  // One step (or block) of every lane; the steps iterated.
  int pass() {
    const int iterated = __builtin_popcount(live_);
    const D zero = V::zero(), one = V::set1(1.0), two = V::set1(2.0);
    D qx = s_.dx, qy = s_.dy;
    vanishing(qx, qy);
    const D size = V::add(V::mul(qx, qx), V::mul(qy, qy));
    D ax, ay, bx, by, block_steps;
    const unsigned blocked = r_->blocks ? look_up_blocks(size, ax, ay, bx, by, block_steps) : 0;
    const D zx = zx_, zy = zy_;
    // 2 (Zx dx - Zy dy) + (qx qx - qy qy) + dcx, 2 (Zx dy + Zy dx) + 2 qx qy + dcy
    const D plain_dcx = r_->dc_scaled ? zero : s_.dcx, plain_dcy = r_->dc_scaled ? zero : s_.dcy;
    D nx = V::add(V::add(V::mul(two, V::sub(V::mul(zx, s_.dx), V::mul(zy, s_.dy))), V::sub(V::mul(qx, qx), V::mul(qy, qy))),
                  plain_dcx);
    D ny = V::add(V::add(V::mul(two, V::add(V::mul(zx, s_.dy), V::mul(zy, s_.dx))), V::mul(V::mul(two, qx), qy)),
                  plain_dcy);
    D advance = one;
    if (blocked) {
      const M with = V::from_bits(blocked);
      // (Ax dx - Ay dy) + (Bx dcx - By dcy), (Ax dy + Ay dx) + (Bx dcy + By dcx)
      const D lx = V::add(V::sub(V::mul(ax, s_.dx), V::mul(ay, s_.dy)), V::sub(V::mul(bx, s_.dcx), V::mul(by, s_.dcy)));
      const D ly = V::add(V::add(V::mul(ax, s_.dy), V::mul(ay, s_.dx)), V::add(V::mul(bx, s_.dcy), V::mul(by, s_.dcx)));
      nx = V::blend(nx, lx, with);
      ny = V::blend(ny, ly, with);
      advance = V::blend(one, block_steps, with);
    }
    // A dc below a double's range counts where the next delta is small: such a lane stands where
    // it was, for the exact deltas (a lane without a pixel never is).
    unsigned exact = 0;
    if (r_->dc_scaled) {
      const D floor = V::set1(kExactDeltaFloor);
      exact = ~V::movemask(V::bit_or(V::ge(V::abs(nx), floor), V::ge(V::abs(ny), floor))) & live_;
      if (exact) {
        const M stay = V::from_bits(exact);
        nx = V::blend(nx, s_.dx, stay);
        ny = V::blend(ny, s_.dy, stay);
        advance = V::blend(advance, zero, stay);
      }
    }
    s_.dx = nx, s_.dy = ny;
    s_.m = V::add(s_.m, advance);
    s_.done = V::add(s_.done, advance);
    qx = s_.dx, qy = s_.dy;
    vanishing(qx, qy);
    const D delta = V::add(V::mul(qx, qx), V::mul(qy, qy));
    const D wzx = V::gather(r_->zx, s_.m), wzy = V::gather(r_->zy, s_.m);
    zx_ = wzx, zy_ = wzy;
    const unsigned ended =
        V::movemask(V::bit_or(V::ge(V::add(V::mul(two, V::add(V::mul(wzx, s_.dx), V::mul(wzy, s_.dy))), delta),
                                    V::gather(r_->margin, s_.m)),
                              V::ge(s_.done, V::set1(r_->limit)))) &
        live_ & ~exact;
    // rebase_or_repeat() of perturb_step.h
    const D x = V::add(wzx, s_.dx), y = V::add(wzy, s_.dy);
    const M inward = V::lt(V::add(square(x), square(y)), delta);
    const M at_last = V::eq(s_.m, V::set1(r_->last));
    M rebase = r_->repeat_from < 0 ? V::bit_or(inward, at_last) : inward;
    if (exact) rebase = V::andnot(V::from_bits(exact), rebase);
    if (V::movemask(rebase)) {
      s_.dx = V::blend(s_.dx, x, rebase);
      s_.dy = V::blend(s_.dy, y, rebase);
      s_.m = V::blend(s_.m, zero, rebase);
      zx_ = V::blend(zx_, zero, rebase);  // Z(0) = 0
      zy_ = V::blend(zy_, zero, rebase);
    }
    if (r_->repeat_from >= 0) {
      M repeat = V::andnot(inward, at_last);
      if (exact) repeat = V::andnot(V::from_bits(exact), repeat);
      if (V::movemask(repeat)) {
        s_.m = V::blend(s_.m, V::set1(r_->repeat_from), repeat);
        zx_ = V::blend(zx_, V::set1(r_->zx[r_->repeat_from]), repeat);
        zy_ = V::blend(zy_, V::set1(r_->zy[r_->repeat_from]), repeat);
      }
    }
    // Recurrence::after()
    const unsigned back =
        V::movemask(V::bit_and(V::bit_and(V::eq(s_.dx, s_.kept_dx), V::eq(s_.dy, s_.kept_dy)), V::eq(s_.m, s_.kept_m))) &
        (r_->skip_periods ? live_ & ~exact : 0);
    const M stays = V::from_bits(~back & ~ended & ~exact & live_);
    const D taken = V::add(s_.taken, one);
    const M keep = V::bit_and(stays, V::eq(taken, s_.power));
    s_.taken = V::blend(s_.taken, taken, stays);
    s_.taken = V::blend(s_.taken, zero, keep);
    s_.kept_dx = V::blend(s_.kept_dx, s_.dx, keep);
    s_.kept_dy = V::blend(s_.kept_dy, s_.dy, keep);
    s_.kept_m = V::blend(s_.kept_m, s_.m, keep);
    s_.kept_done = V::blend(s_.kept_done, s_.done, keep);
    s_.power = V::blend(s_.power, V::add(s_.power, s_.power), keep);
    const unsigned stopped =
        stop_ < r_->limit ? V::movemask(V::ge(s_.done, V::set1(stop_))) & live_ & ~ended & ~exact : 0;
    if (back | ended | stopped | exact) seldom(back & ~ended, ended, stopped, exact);
    return iterated;
  }

 private:
  // A lane's pixel: its dc and delta, the orbit step it is a delta to, the steps it has done,
  // and Brent's search (Recurrence): where it was kept, the steps done then, the steps taken
  // since and the next power of two. A lane without a pixel does nothing that shows: dc, delta
  // and orbit step 0 never escape nor fit a block, and its steps done never reach the limit.
  struct Lanes {
    D dcx, dcy, dx, dy, m, done, kept_dx, kept_dy, kept_m, kept_done, taken, power;
  };
  enum { kDcx, kDcy, kDx, kDy, kM, kDone, kKeptDx, kKeptDy, kKeptM, kKeptDone, kTaken, kPower, kParts };
  static constexpr double kIdle = -0x1p60;

  template <class F>
  void each(F&& f) {
    f(kDcx, s_.dcx), f(kDcy, s_.dcy), f(kDx, s_.dx), f(kDy, s_.dy), f(kM, s_.m), f(kDone, s_.done);
    f(kKeptDx, s_.kept_dx), f(kKeptDy, s_.kept_dy), f(kKeptM, s_.kept_m), f(kKeptDone, s_.kept_done);
    f(kTaken, s_.taken), f(kPower, s_.power);
  }
  void spill() {
    each([&](int i, D& v) { V::store(a_[i], v); });
  }
  void fill() {
    each([&](int i, D& v) { v = V::load(a_[i]); });
    zx_ = V::gather(r_->zx, s_.m), zy_ = V::gather(r_->zy, s_.m);
  }

  // Lane l takes the next pixel, if there is one (on the spilled lanes).
  void take(int l) {
    const bool any = next_ < count_;
    const PerturbPixel p = any ? pixels_[next_] : PerturbPixel{0, 0};
    a_[kDcx][l] = p.dcx, a_[kDcy][l] = p.dcy, a_[kDx][l] = p.dx, a_[kDy][l] = p.dy;
    a_[kM][l] = p.m;
    a_[kDone][l] = any ? p.step : kIdle;
    a_[kKeptDx][l] = a_[kKeptDy][l] = 0, a_[kKeptM][l] = -1, a_[kKeptDone][l] = 0;
    a_[kTaken][l] = 0, a_[kPower][l] = 1;
    if (any) {
      pixel_[l] = next_++;
      live_ |= 1u << l;
    } else {
      live_ &= ~(1u << l);
    }
  }

  // vanishing_squares() of perturb_step.h
  void vanishing(D& qx, D& qy) const {
    const D vanish = V::set1(kSquaresVanish);
    const M small = V::bit_and(V::lt(V::abs(qx), vanish), V::lt(V::abs(qy), vanish));
    qx = V::blend(qx, V::sign_zero(qx), small);
    qy = V::blend(qy, V::sign_zero(qy), small);
  }
  // square() of perturb_step.h
  static D square(D v) {
    const M small = V::lt(V::abs(v), V::set1(kSquaresVanish));
    v = V::blend(v, V::zero(), small);
    return V::mul(v, v);
  }

  // The lanes whose delta a block holds, and its coefficients and steps there:
  // longest_holding() of kernels.h in every lane at once. The longest block from m holds
  // least, so where it holds, it is the one; elsewhere the levels are tried a round each, every
  // round gathering its radii whatever the rounds before found, so that the gathers overlap.
  unsigned look_up_blocks(D size, D& ax, D& ay, D& bx, D& by, D& steps) const {
    const PerturbBlocks& b = *r_->blocks;
    const unsigned blocked = V::movemask(V::lt(size, V::gather(b.fit, s_.m))) & live_;
    if (!blocked) return 0;
    const D zero = V::zero(), one = V::set1(1.0);
    const M in = V::from_bits(blocked);
    const D most = V::sub(V::set1(r_->limit), s_.done);
    steps = V::gather(b.longest_steps, s_.m);
    const M longest =
        V::bit_and(in, V::bit_and(V::ge(most, steps), V::lt(size, V::gather(b.longest_fit, s_.m))));
    D found = V::gather(b.longest_block, s_.m);
    if (const unsigned rest = blocked & ~V::movemask(longest)) {
      const D first = V::gather(b.first, s_.m), count = V::gather(b.count, s_.m);
      M going = V::from_bits(rest);
      found = V::blend(found, first, going);
      steps = V::blend(steps, one, going);
      // A round past a lane's longest block looks at that block again (a lane without blocks
      // at its first place's, padded past the last block), so that every lane's gather stays in
      // the table.
      const D level_most = V::sub(V::max(count, one), one);
      D level = zero;
      for (D length = V::set1(2.0);; length = V::add(length, length)) {
        level = V::add(level, one);
        const D at = V::add(first, V::blend(level, level_most, V::lt(level_most, level)));
        going = V::bit_and(going, V::bit_and(V::bit_and(V::lt(level, count), V::ge(most, length)),
                                             V::lt(size, V::gather(b.radius_squared, at))));
        if (!V::movemask(going)) break;
        found = V::blend(found, at, going);
        steps = V::blend(steps, length, going);
      }
    }
    found = V::blend(zero, found, in);
    // Zeros in the other lanes, whose products then cost nothing.
    ax = V::blend(zero, V::gather(b.ax, found), in), ay = V::blend(zero, V::gather(b.ay, found), in);
    bx = V::blend(zero, V::gather(b.bx, found), in), by = V::blend(zero, V::gather(b.by, found), in);
    return blocked;
  }

  // Pixels back where they were skip their whole periods; pixels that ended give their steps,
  // those at the stop or back to the exact deltas where they stand, and their lanes take the
  // next pixels.
  void seldom(unsigned back, unsigned ended, unsigned stopped, unsigned exact) {
    spill();
    for (; back; back &= back - 1) {
      const int l = __builtin_ctz(back);
      const int done = static_cast<int>(a_[kDone][l]);
      const int period = done - static_cast<int>(a_[kKeptDone][l]);
      const int room = r_->limit - r_->longest_block - done;
      a_[kDone][l] = a_[kKeptDone][l] = room >= period ? done + room / period * period : done;
      if (a_[kDone][l] >= stop_) stopped |= 1u << l;
    }
    for (; ended; ended &= ended - 1) {
      const int l = __builtin_ctz(ended);
      steps_[pixel_[l]] = static_cast<int>(a_[kDone][l]);
      take(l);
    }
    for (const auto& [lanes, code] : {std::make_pair(stopped, -1), std::make_pair(exact, kBackToExact)})
      for (unsigned left = lanes; left; left &= left - 1) {
        const int l = __builtin_ctz(left);
        PerturbPixel& p = pixels_[pixel_[l]];
        p.dx = a_[kDx][l], p.dy = a_[kDy][l], p.m = static_cast<int>(a_[kM][l]), p.step = static_cast<int>(a_[kDone][l]);
        steps_[pixel_[l]] = code;
        take(l);
      }
    fill();
  }

  const PerturbReference* r_;
  PerturbPixel* pixels_;
  int count_, next_ = 0, stop_;
  int* steps_;
  Lanes s_;
  D zx_, zy_;  // the orbit at each lane's step m
  alignas(64) double a_[kParts][L];  // the lanes' Lanes where a lane's own work needs them
  int pixel_[L] = {};
  unsigned live_ = 0;
};

template <class V>
void perturb_lanes(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                   long& iterations) {
  PerturbVector<V> lanes(r, pixels, count, stop, steps);
  while (lanes.live()) iterations += lanes.pass();
}

}  // namespace
