// The vector kernel, written once over a small set of vector operations `V` and included by
// one file per instruction set, each compiled for its own set. Everything here has internal
// linkage so that the copies built for different sets never replace one another at link time.
//
// U vectors are iterated side by side, since one step depends on the last; a block of steps
// runs without looking at the escape test and keeps only the largest sum seen. In the rare
// block where that sum reached 4, the block is run again step by step from the z saved at its
// start, with the very same operations, to find the exact step. A point that leaves has its
// lanes set to NaN, which never passes a test again.
#pragma once

#include "mandel_kernel.h"

namespace {

constexpr int kBlock = 8;

template <class V, int U>
struct Lanes {
  using D = typename V::D;
  D x[U], y[U], xx[U], yy[U];  // z and its squares (the squares are the next step's too)
};

// One step of the iteration for every vector, in the scalar expression's order:
// x' = (x*x - y*y) + cx, y' = (x*y)*2 + cy, then the sum x'*x' + y'*y' of the new z.
template <class V, int U>
__attribute__((always_inline)) inline void step(Lanes<V, U>& s, typename V::D cx,
                                                const typename V::D (&cy)[U],
                                                typename V::D (&sum)[U]) {
  for (int u = 0; u < U; ++u) {
    const typename V::D xy = V::mul(s.x[u], s.y[u]);
    s.x[u] = V::add(V::sub(s.xx[u], s.yy[u]), cx);
    s.y[u] = V::twice_plus(xy, cy[u]);
    s.xx[u] = V::mul(s.x[u], s.x[u]);
    s.yy[u] = V::mul(s.y[u], s.y[u]);
    sum[u] = V::add(s.xx[u], s.yy[u]);
  }
}

// Runs lanes `base` .. base + U*kLanes - 1 of `col` from `from` to `to`.
template <class V, int U>
int run_group(MandelColumn& col, int base, int from, int to, MandelEscape* out,
              bool detect_cycles) {
  using D = typename V::D;
  constexpr int L = V::kLanes;
  constexpr unsigned kAll = (1u << (U * L)) - 1;
  const D cx = V::set1(col.cx);
  const D four = V::set1(4.0);
  const D nan = V::set1(__builtin_nan(""));

  const int real = col.count - base;
  unsigned live = real >= U * L ? kAll : (1u << real) - 1;
  Lanes<V, U> s;
  D cy[U], cycle_x[U], cycle_y[U];
  for (int u = 0; u < U; ++u) {
    const int i = base + u * L;
    s.x[u] = V::load(col.x + i);
    s.y[u] = V::load(col.y + i);
    s.xx[u] = V::mul(s.x[u], s.x[u]);
    s.yy[u] = V::mul(s.y[u], s.y[u]);
    cy[u] = V::load(col.cy + i);
    cycle_x[u] = V::load(col.cycle_x + i);
    cycle_y[u] = V::load(col.cycle_y + i);
  }

  // Takes the lanes of `gone` out of the group, with an entry at step `at` if at > 0.
  int found = 0;
  auto leave = [&](int u, D gone, int at) {
    const unsigned bits = V::movemask(gone);
    for (int lane = 0; lane < L; ++lane) {
      if (!(bits & (1u << lane))) continue;
      const int i = base + u * L + lane;
      if (at > 0) out[found++] = {at, col.row[i]};
      col.row[i] = -1;
      live &= ~(1u << (u * L + lane));
    }
    s.x[u] = V::blend(s.x[u], nan, gone);
    s.y[u] = V::blend(s.y[u], nan, gone);
    s.xx[u] = V::blend(s.xx[u], nan, gone);
    s.yy[u] = V::blend(s.yy[u], nan, gone);
  };

  D sum[U];
  for (int n = from; n < to && live;) {
    const int b = to - n < kBlock ? to - n : kBlock;
    const Lanes<V, U> start = s;
    D top = V::zero();
    if (b == kBlock) {
#pragma GCC unroll 8
      for (int k = 0; k < kBlock; ++k) {
        step<V, U>(s, cx, cy, sum);
        for (int u = 0; u < U; ++u) top = V::max(sum[u], top);  // NaN sums leave top as it is
      }
    } else {
      for (int k = 0; k < b; ++k) {
        step<V, U>(s, cx, cy, sum);
        for (int u = 0; u < U; ++u) top = V::max(sum[u], top);
      }
    }
    if (V::movemask(V::ge(top, four))) {
      s = start;
      D escaped[U];
      for (int u = 0; u < U; ++u) escaped[u] = V::zero();
      for (int k = 1; k <= b; ++k) {
        step<V, U>(s, cx, cy, sum);
        for (int u = 0; u < U; ++u) {
          const D now = V::andnot(escaped[u], V::ge(sum[u], four));
          if (!V::movemask(now)) continue;
          escaped[u] = V::bit_or(escaped[u], now);
          const unsigned bits = V::movemask(now);
          for (int lane = 0; lane < L; ++lane)
            if (bits & (1u << lane)) out[found++] = {n + k, col.row[base + u * L + lane]};
        }
      }
      for (int u = 0; u < U; ++u)
        if (V::movemask(escaped[u])) leave(u, escaped[u], 0);
    }
    n += b;
    if (detect_cycles) {
      for (int u = 0; u < U; ++u) {
        const D same = V::bit_and(V::eq(s.x[u], cycle_x[u]), V::eq(s.y[u], cycle_y[u]));
        if (V::movemask(same)) leave(u, same, 0);
      }
      if ((n & (n - 1)) == 0) {
        for (int u = 0; u < U; ++u) {
          cycle_x[u] = s.x[u];
          cycle_y[u] = s.y[u];
        }
      }
    }
  }

  for (int u = 0; u < U; ++u) {
    const int i = base + u * L;
    V::store(col.x + i, s.x[u]);
    V::store(col.y + i, s.y[u]);
    V::store(col.cycle_x + i, cycle_x[u]);
    V::store(col.cycle_y + i, cycle_y[u]);
  }
  return found;
}

template <class V, int U>
int run_column(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  static_assert(U * V::kLanes <= MandelColumn::kPad, "a group may not reach past the padding");
  int found = 0;
  for (int base = 0; base < col.count; base += U * V::kLanes)
    found += run_group<V, U>(col, base, from, to, out + found, detect_cycles);
  return found;
}

}  // namespace
