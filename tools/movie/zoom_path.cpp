#include "zoom_path.h"

#include <algorithm>
#include <cmath>

namespace zoom_path {

Path::Axis Path::axis(double lo0, double hi0, double lo1, double hi1) {
  Axis a{lo0, hi0, lo1, hi1, lo0 + (hi0 - lo0) / 2, lo1 + (hi1 - lo1) / 2, hi0 - lo0, 0};
  a.log_ratio = std::log((hi1 - lo1) / a.extent0);
  return a;
}

// With s(t) = r^t the scale at t (r the ratio of the extents), the similarity's fixed point z
// gives centre(t) = z + (centre0 - z) s(t), that is centre0 + (centre1 - centre0) g(t) with
// g(t) = (r^t - 1) / (r - 1). Past the middle the centre is taken from the far end, so that
// near either view the error is that of its own edges.
void Path::Axis::at(double t, double& lo, double& hi) const {
  const double extent = extent0 * std::exp(t * log_ratio);
  double centre;
  if (log_ratio == 0) {
    centre = t <= 0.5 ? centre0 + (centre1 - centre0) * t : centre1 - (centre1 - centre0) * (1 - t);
  } else if (t <= 0.5) {
    centre = centre0 + (centre1 - centre0) * (std::expm1(t * log_ratio) / std::expm1(log_ratio));
  } else {
    // 1 - g(t) = r^t (r^(1 - t) - 1) / (r - 1)
    const double rest =
        std::exp(t * log_ratio) * std::expm1((1 - t) * log_ratio) / std::expm1(log_ratio);
    centre = centre1 - (centre1 - centre0) * rest;
  }
  lo = centre - extent / 2;
  hi = centre + extent / 2;
}

Path::Path(const View& from, const View& to, int frames)
    : from_(from),
      to_(to),
      frames_(frames),
      x_(axis(from.x1, from.x2, to.x1, to.x2)),
      y_(axis(from.y1, from.y2, to.y1, to.y2)) {}

View Path::at(int frame) const {
  if (frame <= 0) return from_;
  if (frame >= frames_ - 1) return to_;
  const double t = static_cast<double>(frame) / (frames_ - 1);
  View v;
  x_.at(t, v.x1, v.x2);
  y_.at(t, v.y1, v.y2);
  v.limit = limit_at(from_.limit, to_.limit, frame, frames_);
  return v;
}

int limit_at(int from, int to, int frame, int frames) {
  if (frame <= 0) return from;
  if (frame >= frames - 1) return to;
  const double t = static_cast<double>(frame) / (frames - 1);
  const double limit = std::exp(std::log(from) + t * (std::log(to) - std::log(from)));
  return std::max(1, static_cast<int>(std::lround(limit)));
}

}  // namespace zoom_path
