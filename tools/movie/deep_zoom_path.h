// The zoom path of zoom_path.h for deep views: the same frames, each axis zooming by one factor
// from frame to frame about the similarity's fixed point, computed in MPFR so that every
// frame's edges carry the digits its pixels need.
#pragma once

#include "deep_view.h"

namespace zoom_path {

class DeepPath {
 public:
  // `frames` (2 or more) views from `from` to `to`, in `bits`.
  DeepPath(const deep::View& from, const deep::View& to, int frames, long bits);
  // Frame 0 is `from` and the last frame `to`, exactly.
  deep::View at(int frame) const;

 private:
  struct Axis {
    deep::BigFloat centre0, centre1, extent0, log_ratio;
  };
  Axis axis(const deep::BigFloat& lo0, const deep::BigFloat& hi0, const deep::BigFloat& lo1,
            const deep::BigFloat& hi1) const;
  void at(const Axis& a, const deep::BigFloat& t, deep::BigFloat& lo, deep::BigFloat& hi) const;

  deep::View from_, to_;
  int frames_;
  long bits_;
  Axis x_, y_;
};

}  // namespace zoom_path
