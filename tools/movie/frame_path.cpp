#include "frame_path.h"

#include <algorithm>
#include <string>
#include <utility>

#include "batch_tool.h"
#include "view_geometry.h"

namespace {

using batch_tool::kFailed;
using batch_tool::refuse;

zoom_path::View view_of(const ValoresFractal& v) { return {v.x1, v.y1, v.x2, v.y2, v.limite}; }

bool same_view(const deep::View& a, const deep::View& b) {
  return mpfr_equal_p(a.x1.get(), b.x1.get()) && mpfr_equal_p(a.y1.get(), b.y1.get()) &&
         mpfr_equal_p(a.x2.get(), b.x2.get()) && mpfr_equal_p(a.y2.get(), b.y2.get());
}

}  // namespace

FramePath::FramePath(const Options& o, const InputView& from, const InputView& to) : o_(o), from_(from), to_(to) {
  const int width = o.width * o.supersample, height = o.height * o.supersample;
  const std::string nothing = o.from + " and " + o.to + " show the same view: there is nothing to zoom";
  if (!from.deep && !to.deep) {
    const ValoresFractal &a = from.v, &b = to.v;
    if (a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2) refuse(kFailed, nothing);
    for (const auto& [path, v] : {std::make_pair(o.from, a), std::make_pair(o.to, b)})
      if (!deep::doubles_resolve(v.x1, v.y1, v.x2, v.y2, width, height))
        refuse(kFailed, path + ": the view is too small for doubles at " + std::to_string(o.width) + "x" +
                            std::to_string(o.height) +
                            ": neighbouring pixels would fall on the same number (--deep draws it)");
    doubles_ = std::make_unique<zoom_path::Path>(view_of(a), view_of(b), static_cast<int>(o.frames));
    return;
  }
  const deep::View a = from.deep ? *from.deep : exact_deep_view(from.v);
  const deep::View b = to.deep ? *to.deep : exact_deep_view(to.v);
  if (same_view(a, b)) refuse(kFailed, nothing);
  // Frames in between carry 64 bits more than the finer end's pixels need, so that drawing
  // one again from its own digits places every pixel alike.
  const long bits = std::max(deep::picture_bits(a, width, height), deep::picture_bits(b, width, height)) + 64;
  for (const deep::View* v : {&a, &b})
    if (!deep::renderable(*v, width, height))
      refuse(kFailed, (v == &a ? o.from : o.to) + ": the view is too deep for its pixels to be drawn");
  deep_path_ = std::make_unique<zoom_path::DeepPath>(a, b, static_cast<int>(o.frames), bits);
  deep::BigFloat height_a(bits), height_b(bits);
  mpfr_sub(height_a.get(), a.y2.get(), a.y1.get(), MPFR_RNDN);
  mpfr_sub(height_b.get(), b.y2.get(), b.y1.get(), MPFR_RNDN);
  const deep::View& deeper = mpfr_cmpabs(height_a.get(), height_b.get()) < 0 ? a : b;
  deep::BigFloat cx(bits), cy(bits);
  mpfr_add(cx.get(), deeper.x1.get(), deeper.x2.get(), MPFR_RNDN);
  mpfr_div_2ui(cx.get(), cx.get(), 1, MPFR_RNDN);
  mpfr_add(cy.get(), deeper.y1.get(), deeper.y2.get(), MPFR_RNDN);
  mpfr_div_2ui(cy.get(), cy.get(), 1, MPFR_RNDN);
  reference_ = deep::shared_reference(cx, cy, std::max(from.v.limite, to.v.limite));
}

FrameView FramePath::at(long i) const {
  FrameView f;
  const int frame = static_cast<int>(i);
  if (doubles_) {
    f.view = doubles_->at(frame);
    return f;
  }
  const int frames = static_cast<int>(o_.frames);
  const InputView* end = frame <= 0 ? &from_ : frame >= frames - 1 ? &to_ : nullptr;
  if (end && !end->deep) {
    f.view = view_of(end->v);
    return f;
  }
  f.view.limit = zoom_path::limit_at(from_.v.limite, to_.v.limite, frame, frames);
  // As the frame's file reads it back, so that the frame draws again from its own digits.
  auto v = std::make_shared<deep::View>(deep::decimal_view(deep_path_->at(frame)));
  f.view.x1 = v->x1.to_double(), f.view.y1 = v->y1.to_double();
  f.view.x2 = v->x2.to_double(), f.view.y2 = v->y2.to_double();
  const bool doubles_suffice = !end && f.view.x1 < f.view.x2 && f.view.y1 < f.view.y2 &&
                               deep::doubles_resolve(f.view.x1, f.view.y1, f.view.x2, f.view.y2, o_.width * o_.supersample,
                                               o_.height * o_.supersample);
  if (!doubles_suffice) {
    f.deep = v;
    f.reference = reference_;
  }
  return f;
}
