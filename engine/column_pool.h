// The column pool: worker threads that compute the columns of a picture ahead of
// the one thread that paints them. Each point's z is kept from one stage to the next, so the
// steps of a progressive drawing are done once; a point that left is not computed again.
//
// A job computes every column up to step `last` in stages: the first ends at step `first`,
// each next one at twice the step of the one before (at most `last`). Column k's escapes are
// published after each of its stages, in non-decreasing order of steps / `order` (any order
// when `order` is 0), so that a painter working through pass limits that are multiples of
// `order` can take them in turn with a cursor.
#pragma once

#include <cstdint>

#include "kernels.h"

// Threads computing the next drawings, the one that paints included (it computes while it
// would wait); 0, the default, means one per processor the process may run on.
void mandel_set_threads(int n);
int mandel_threads();  // the count the next drawing uses

namespace column_pool {

// Rows `top` .. top + rows - 1 and columns `left` .. left + columns - 1 of a picture; columns
// and the escapes' rows are counted from there.
struct Grid {
  int columns, rows;
  double x1, y2;          // c of picture column 0 (real part) and of picture row 0 (imaginary part)
  double step_x, step_y;  // c of column k, row p: ((left + k) * step_x + x1, y2 - (top + p) * step_y)
  int top = 0;
  int left = 0;
};

struct Escapes {
  const MandelEscape* begin;
  int count;
};

// Takes each column's escapes once it is computed through `last`, on the thread that computed
// it, before the column counts as done; columns come in any order, each once.
struct Sink {
  void (*put)(void* context, int column, const MandelEscape* escapes, int count) = nullptr;
  void* context = nullptr;
};

// Starts a job (the previous one must be finished); 1 <= first <= last.
void start(const Grid& grid, int first, int last, int order = 0, Sink sink = {});

// The same job (for wait_column) whose columns another renderer computes (deep views): for
// column k, stage by stage, compute(context, k, from, to, out) goes on from step `from`
// through `to` and writes into `out` the rows that escaped after `from` steps or more and
// fewer than `to` (so none at the last stage's end, which counts as not escaped), returning
// how many. The pool orders them as its own.
struct Source {
  int (*compute)(void* context, int column, int from, int to, MandelEscape* out) = nullptr;
  void* context = nullptr;
};
void start_from(Source source, int columns, int rows, int first, int last, int order);

// Called once per wait_column and every few milliseconds while the painting thread waits or
// computes, so that a window stays responsive; it may throw, and finish() still leaves the
// workers clean.
using KeepAlive = void (*)();

// Blocks until column k has been iterated through step `through` or further, then gives the
// escapes published for it: every point that escaped by then, and maybe later ones.
Escapes wait_column(int k, int through, KeepAlive keep_alive = nullptr);

// Drops whatever the workers have not done yet and returns once they are all idle, so the
// next job starts clean. Safe to call when no job runs.
void finish();

// A job of one stage through `last` whose columns go to `sink` alone (none is kept for
// wait_column): each is iterated in its thread's own few kilobytes, so a job of any number of
// columns needs no more memory than one column per thread, and its columns need not be
// handed out in tiles, each with a start and an end that the threads wait for. Returns
// once every column is in the sink, the calling thread computing with the workers; a previous
// job must be finished. Its tasks (a column, or a run of short ones) are handed out `spread`
// apart in turn (0, spread, 2 spread ..., then 1, spread + 1 ...), so that the threads
// computing at once take columns far apart: a sink that counts the columns of groups of
// `spread` neighbours then seldom shares a counter between threads.
void compute_all(const Grid& grid, int last, Sink sink, int spread = 1);

// A job of `count` tasks of the caller's: run(context, i) for i = 0 .. count - 1, each once,
// on the workers and the calling thread, in any order; returns once all are done. A previous
// job must be finished.
struct Task {
  void (*run)(void* context, int index) = nullptr;
  void* context = nullptr;
};
void run_each(int count, Task task);

// For the last job, when it ran to its end: the sum over the points of min(escape step, last),
// the steps the plain iteration needs for the last pass.
uint64_t useful_iterations();

}  // namespace column_pool
