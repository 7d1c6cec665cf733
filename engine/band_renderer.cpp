#include "band_renderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "column_pool.h"

namespace band_renderer {
namespace {

// Neighbouring columns are written by different threads. Each column goes first into a block
// of its own (column by column), and the thread that completes a group of kGroup columns
// turns the group into rows: a row of a group is one cache line, which no other thread writes.
// The columns are handed out kGroup apart, so that the threads seldom count in the same group.
constexpr int kGroup = 64;
constexpr int kGroupCountStride = 64 / sizeof(std::atomic<int>);  // a cache line each

struct Rect {
  const Print* print;
  const uint8_t* entry_of_steps;
  int rows, columns;
  size_t stride;             // of `band`
  uint8_t* band;             // rows x stride, row by row
  uint8_t* by_column;        // columns x rows, column by column
  std::atomic<int>* filled;  // columns written, per group, kGroupCountStride apart
};

void put_column(void* context, int k, const MandelEscape* escapes, int count) {
  const Rect& t = *static_cast<const Rect*>(context);
  uint8_t* column = t.by_column + static_cast<size_t>(k) * t.rows;
  std::memset(column, 0, t.rows);
  for (const MandelEscape *m = escapes, *end = escapes + count; m != end; ++m)
    if (m->steps < t.print->limit) column[m->row] = t.entry_of_steps[m->steps];
  const int group = k / kGroup, first = group * kGroup;
  const int size = std::min(kGroup, t.columns - first);
  if (t.filled[group * kGroupCountStride].fetch_add(1, std::memory_order_acq_rel) + 1 != size) return;
  for (int r = 0; r < t.rows; ++r) {
    uint8_t* row = t.band + r * t.stride + first;
    for (int c = 0; c < size; ++c) row[c] = t.by_column[static_cast<size_t>(first + c) * t.rows + r];
  }
}

}  // namespace

size_t row_stride(int width) { return (static_cast<size_t>(width) + kGroup - 1) / kGroup * kGroup; }

void compute_rect(const Print& p, int top, int rows, int first_column, int width,
                  const uint8_t* entry_of_steps, uint8_t* entries, size_t stride) {
  const double step_x = p.width > 1 ? (p.x2 - p.x1) / (p.width - 1) : 0;
  const double step_y = p.height > 1 ? (p.y2 - p.y1) / (p.height - 1) : 0;
  // The whole rectangle in one job: its columns' points take no memory of the pool's, and
  // the threads wait for each other only at its end.
  static std::vector<uint8_t> by_column;
  by_column.resize(static_cast<size_t>(width) * rows);
  const int groups = (width + kGroup - 1) / kGroup;
  auto filled = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(groups) * kGroupCountStride);
  for (int g = 0; g < groups; ++g) filled[g * kGroupCountStride].store(0, std::memory_order_relaxed);
  Rect rect{&p, entry_of_steps, rows, width, stride, entries, by_column.data(), filled.get()};
  column_pool::compute_all({width, rows, p.x1, p.y2, step_x, step_y, top, first_column}, p.limit,
                           {put_column, &rect}, kGroup);
}

void compute_rows(const Print& p, int top, int rows, const uint8_t* entry_of_steps, uint8_t* entries,
                  size_t stride) {
  compute_rect(p, top, rows, 0, p.width, entry_of_steps, entries, stride);
}

}  // namespace band_renderer
