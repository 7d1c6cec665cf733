// Pictures of a deep view, band by band like the prints in doubles: every pixel's c as an
// offset from the view's centre computed in high precision (column 0 shows x1 and the last
// column x2, row 0 y2 and the last row y1), iterated by perturbation around the centre's orbit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bilinear_table.h"
#include "deep_view.h"
#include "float_exp.h"
#include "kernels.h"
#include "reference_orbit.h"

namespace deep {

class Renderer {
 public:
  // `v` must be renderable at width x height (renderable()); limit 1 or more. With
  // `approximate`, steps are skipped by bilinear approximation where that is exact enough,
  // and whole periods of a pixel back where it was; without, every step is iterated.
  Renderer(const View& v, int width, int height, int limit, bool approximate = true);
  // The same around a reference computed before (for any limit: at its end a pixel rebases)
  // instead of one at the view's centre.
  Renderer(const View& v, int width, int height, int limit, std::shared_ptr<const SharedReference> reference,
           bool approximate = true);

  // Rows top .. top + rows - 1 into `entries`, row by row `stride` bytes apart: the palette
  // entry `entry_of_steps[s]` of a point that escaped after s steps, 0 for one that reached
  // the limit. `entry_of_steps` has limit + 1 entries.
  void compute_rows(int top, int rows, const uint8_t* entry_of_steps, uint8_t* entries,
                    size_t stride) const;
  // Their columns left .. left + columns - 1 only.
  void compute_rect(int top, int rows, int left, int columns, const uint8_t* entry_of_steps,
                    uint8_t* entries, size_t stride) const;

  // The steps of the pixel in column k, row p.
  int steps(int k, int p) const;
  // The steps of the pixels of row p, columns left .. left + columns - 1, on the kernel in use;
  // `iterations` grows by the steps iterated.
  void row_steps(int p, int left, int columns, int* steps, long& iterations) const;

  // A picture in passes, a column at a time: the pixels of column k (rows 0 .. height - 1)
  // through `stop` steps (at most the limit), each going on from where the pass before left it.
  // steps[p] is kNotStarted before the first pass; after a pass it is the pixel's steps, or
  // kGoingOn with state[p] where it stands. Its steps in the end are those of a single pass.
  static constexpr int kNotStarted = -2, kGoingOn = -1;
  void column_pass(int k, int stop, PerturbPixel* state, int* steps, long& iterations) const;

  // Over every row computed so far: the steps a plain iteration needs, and the steps this
  // renderer iterated (a skip of many counting as one).
  long long needed_steps() const { return needed_; }
  long long computed_steps() const { return computed_; }

 private:
  template <class At>
  void advance(int count, At at, int stop, PerturbPixel* state, int* steps, long& iterations) const;
  void compute_row(int p, int left, int columns, const uint8_t* entry_of_steps, uint8_t* row) const;

  int width_, height_, limit_;
  std::shared_ptr<const SharedReference> reference_;
  std::unique_ptr<BilinearTable> table_;
  mutable std::atomic<long long> needed_{0}, computed_{0};
  bool double_deltas_;  // pixel steps a double's delta holds
  int64_t dc_scale_ = 0;  // Reference::dc_scale
  std::vector<FloatExp> column_dc_, row_dc_;  // c - C of each column's x, each row's y
};

}  // namespace deep
