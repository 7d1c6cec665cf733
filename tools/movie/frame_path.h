// The views of a movie's frames and how each is drawn. Between two views the explorer reads,
// the path is in doubles and every frame is drawn in doubles. With a deep end, the path is in
// high precision and each frame is drawn in doubles while they tell its pixels apart, by
// perturbation after; an end the explorer reads is drawn as the renderer draws it, in doubles.
#pragma once

#include <memory>

#include "deep_zoom_path.h"
#include "reference_orbit.h"
#include "movie_options.h"
#include "view_input.h"
#include "zoom_path.h"

struct FrameView {
  zoom_path::View view{};                  // in doubles, its edges rounded when it is deep
  std::shared_ptr<const deep::View> deep;  // set when the frame is drawn by perturbation
  std::shared_ptr<const deep::SharedReference> reference;  // its orbit then, the movie's one
};

class FramePath {
 public:
  // The path of o.frames frames at o's size, from `from` to `to`, which must outlive it. Ends
  // the tool as failed when both show the same view, when an end the explorer reads is too
  // small for doubles at that size, or when a deep end is too deep for its pixels.
  FramePath(const Options& o, const InputView& from, const InputView& to);

  // Frame 0 is FROM's view and the last TO's, each drawn as its file is.
  FrameView at(long frame) const;

 private:
  const Options& o_;
  const InputView &from_, &to_;
  std::unique_ptr<zoom_path::Path> doubles_;
  std::unique_ptr<zoom_path::DeepPath> deep_path_;
  // The orbit of the deeper end's centre, at the deepest frame's precision and the higher
  // limit: every frame drawn by perturbation iterates around it, so that it is computed once.
  std::shared_ptr<const deep::SharedReference> reference_;
};
