// The views of a zoom movie from one view to another. Each axis zooms by the same factor from
// frame to frame, and its centre moves as the similarity that takes the first view onto the
// last one would move it: the point that similarity keeps fixed stays where it is on the
// screen, so the zoom glides into the last view without a jump. When both views have the
// same extent along an axis, that axis pans at a steady pace.
#pragma once

namespace zoom_path {

struct View {
  double x1, y1, x2, y2;  // x1 < x2, y1 < y2
  int limit;              // 1 or more
};

class Path {
 public:
  // `frames` (2 or more) views from `from` to `to`.
  Path(const View& from, const View& to, int frames);
  // Frame 0 is `from` and the last frame `to`, bit for bit; the iteration limit in between
  // goes geometrically from one limit to the other, rounded.
  View at(int frame) const;

 private:
  struct Axis {
    double lo0, hi0, lo1, hi1;
    double centre0, centre1, extent0, log_ratio;
    void at(double t, double& lo, double& hi) const;
  };
  static Axis axis(double lo0, double hi0, double lo1, double hi1);

  View from_, to_;
  int frames_;
  Axis x_, y_;
};

// The iteration limit of `frame` of `frames` (2 or more): geometrically from one limit to the
// other, rounded, `from` at frame 0 and `to` at the last.
int limit_at(int from, int to, int frame, int frames);

}  // namespace zoom_path
