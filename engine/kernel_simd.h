// The vector kernel, written once over a small set of vector operations `V` and included by
// one file per instruction set, each compiled for its own set. Everything here has internal
// linkage so that the copies built for different sets never replace one another at link time.
//
// U vectors are iterated side by side, since one step depends on the last; a block of steps
// runs without looking at the escape test and keeps only the largest sum seen. In the rare
// block where that sum reached 4, the block is run again step by step from the z saved at its
// start, with the very same operations, to find the exact step. A lane whose point left is set
// to NaN, which never passes a test again.
//
// `V::D` holds the lanes' doubles and `V::M` a test's answer per lane: a vector of all-ones
// lanes on SSE2 and AVX2, a mask register on AVX-512.
#pragma once

#include <cstdint>

#include "kernels.h"

namespace {

constexpr int kBlockMin = 4;  // steps between two looks at the escape test: from this
constexpr int kBlock = 16;    // up to this

template <class V, int U>
struct Lanes {
  typename V::D x[U], y[U];  // z
};

template <class V>
__attribute__((always_inline)) inline typename V::D norm(typename V::D x, typename V::D y) {
  return V::add(V::mul(x, x), V::mul(y, y));
}

// One step of the iteration for every vector, in the scalar expression's order:
// x' = (x*x - y*y) + cx, y' = (x*y)*2 + cy. The squares it starts from also give `sum`, the
// escape test of the z it starts from, so a step carries nothing but z.
template <class V, int U>
__attribute__((always_inline)) inline void step(Lanes<V, U>& s, typename V::D cx,
                                                const typename V::D (&cy)[U],
                                                typename V::D (&sum)[U]) {
#pragma GCC unroll 8
  for (int u = 0; u < U; ++u) {
    const typename V::D xx = V::mul(s.x[u], s.x[u]);
    const typename V::D yy = V::mul(s.y[u], s.y[u]);
    const typename V::D xy = V::mul(s.x[u], s.y[u]);
    sum[u] = V::add(xx, yy);
    s.x[u] = V::add(V::sub(xx, yy), cx);
    s.y[u] = V::twice_plus(xy, cy[u]);
  }
}

// The largest of `top` and the sums, NaN sums left out: max gives its second operand where
// either is NaN, so only a running maximum that is never NaN itself may go second.
template <class V, int U>
__attribute__((always_inline)) inline typename V::D largest(typename V::D top,
                                                            const typename V::D (&sum)[U]) {
#pragma GCC unroll 8
  for (int u = 0; u < U; ++u) top = V::max(sum[u], top);
  return top;
}

// The fast path: `count` steps for every vector, `top` taking the largest of the sums each
// step starts from. An instruction set may give its own version for some U.
template <class V, int U>
struct Stepper {
  using D = typename V::D;
  static void run(Lanes<V, U>& s, D cx, const D (&cy)[U], D& top, int count) {
    D sum[U];
#pragma GCC unroll 1
    for (int k = 0; k < count; ++k) {
      step<V, U>(s, cx, cy, sum);
      top = largest<V, U>(top, sum);
    }
  }
};

// Runs the points `base` .. base + U*kLanes - 1 of `col` from `from` to `to`, then writes the
// ones left back at `kept` onwards (never past `base` + their place: nothing unread is lost).
template <class V, int U>
int run_group(MandelColumn& col, int base, int from, int to, MandelEscape* out,
              bool detect_cycles, int& kept) {
  using D = typename V::D;
  using M = typename V::M;
  constexpr int L = V::kLanes, G = U * L;
  const D cx = V::set1(col.cx);
  const D four = V::set1(4.0);
  const D nan = V::set1(__builtin_nan(""));

  const int real = col.count - base;
  uint64_t live = (uint64_t{1} << (real >= G ? G : real)) - 1;
  int32_t rows[G];
  if (col.fresh) {
    for (int i = 0; i < G; ++i) rows[i] = base + i;
  } else {
    for (int i = 0; i < G; ++i) rows[i] = col.row[base + i];
  }
  Lanes<V, U> s;
  D cy[U], cycle_x[U], cycle_y[U];
#pragma GCC unroll 8
  for (int u = 0; u < U; ++u) {
    const int i = base + u * L;
    const M absent = V::bit_not(V::lanes_below(real - u * L));
    s.x[u] = V::blend(col.fresh ? V::zero() : V::load(col.x + i), nan, absent);
    s.y[u] = V::blend(col.fresh ? V::zero() : V::load(col.y + i), nan, absent);
    // (double) row + (double) top is exactly (double) (top + row): both are small integers.
    const D p = V::add(V::from_int32(rows + u * L), V::set1(col.top));
    cy[u] = V::sub(V::set1(col.y2), V::mul(p, V::set1(col.step_y)));
    cycle_x[u] = col.fresh ? V::zero() : V::load(col.cycle_x + i);
    cycle_y[u] = col.fresh ? V::zero() : V::load(col.cycle_y + i);
  }

  int found = 0;
  // Takes the lanes of `gone` out of the group for good.
  auto leave = [&](int u, M gone) {
    live &= ~(uint64_t{V::movemask(gone)} << (u * L));
    s.x[u] = V::blend(s.x[u], nan, gone);
    s.y[u] = V::blend(s.y[u], nan, gone);
  };

  // Cycles are looked for against the z saved at the last power-of-two step passed.
  int checkpoint = 1;
  while (checkpoint <= from) checkpoint *= 2;
  int length = kBlockMin;
  D sum[U];
  for (int n = from; n < to && live;) {
    const int b = to - n < length ? to - n : length;
    const Lanes<V, U> start = s;
    // The first sum is the z the block starts from, already tested: below 4, or NaN.
    D top = V::zero();
    Stepper<V, U>::run(s, cx, cy, top, b);
#pragma GCC unroll 8
    for (int u = 0; u < U; ++u) sum[u] = norm<V>(s.x[u], s.y[u]);
    top = largest<V, U>(top, sum);

    // Blocks grow while no point leaves and shrink when one does: a block run again costs
    // about twice its length.
    length = length < kBlock ? 2 * length : kBlock;
    if (V::movemask(V::ge(top, four))) {
      length = kBlockMin;
      // Again from the block's start, testing every step, for the exact step of each lane.
      s = start;
      M escaped[U];
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u) escaped[u] = V::none();
      uint64_t left = live;
      for (int k = 1; k <= b && left; ++k) {
        step<V, U>(s, cx, cy, sum);
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) {
          const M now = V::andnot(escaped[u], V::ge(norm<V>(s.x[u], s.y[u]), four));
          const unsigned bits = V::movemask(now);
          if (!bits) continue;
          escaped[u] = V::bit_or(escaped[u], now);
          left &= ~(uint64_t{bits} << (u * L));
          for (int lane = 0; lane < L; ++lane)
            if (bits & (1u << lane)) out[found++] = {n + k, rows[u * L + lane]};
        }
      }
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u)
        if (V::movemask(escaped[u])) leave(u, escaped[u]);
    }
    n += b;
    if (detect_cycles) {
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u) {
        const M same = V::bit_and(V::eq(s.x[u], cycle_x[u]), V::eq(s.y[u], cycle_y[u]));
        if (V::movemask(same)) leave(u, same);
      }
      if (n >= checkpoint) {
        while (checkpoint <= n) checkpoint *= 2;
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) {
          cycle_x[u] = s.x[u];
          cycle_y[u] = s.y[u];
        }
      }
    }
  }

  if (!live) return found;
  alignas(64) double x[G], y[G], qx[G], qy[G];
#pragma GCC unroll 8
  for (int u = 0; u < U; ++u) {
    V::store(x + u * L, s.x[u]);
    V::store(y + u * L, s.y[u]);
    V::store(qx + u * L, cycle_x[u]);
    V::store(qy + u * L, cycle_y[u]);
  }
  int32_t* const row_out = col.row;
  double *const x_out = col.x, *const y_out = col.y;
  double *const qx_out = col.cycle_x, *const qy_out = col.cycle_y;
  int k = kept;
  for (int i = 0; i < G; ++i) {
    if (!(live & (uint64_t{1} << i))) continue;
    row_out[k] = rows[i];
    x_out[k] = x[i];
    y_out[k] = y[i];
    qx_out[k] = qx[i];
    qy_out[k] = qy[i];
    ++k;
  }
  kept = k;
  return found;
}

template <class V, int U>
int run_column(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  static_assert(U * V::kLanes <= MandelColumn::kPad, "a group may not reach past the padding");
  int found = 0, kept = 0;
  for (int base = 0; base < col.count; base += U * V::kLanes)
    found += run_group<V, U>(col, base, from, to, out + found, detect_cycles, kept);
  col.count = kept;
  col.fresh = false;
  return found;
}

}  // namespace
