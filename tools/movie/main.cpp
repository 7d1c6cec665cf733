// cardiolux-movie: a zoom movie from one saved view to another, as a video or as PNG frames.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch_tool.h"
#include "column_pool.h"
#include "frame_path.h"
#include "frame_ring.h"
#include "frame_sinks.h"
#include "movie_options.h"
#include "movie_pieces.h"
#include "picture_bands.h"
#include "print_colours.h"
#include "progress.h"
#include "video_join.h"
#include "view_geometry.h"
#include "view_input.h"

namespace {

using batch_tool::kFailed;
using batch_tool::refuse;

// The frame's picture, computed as the batch renderer computes a print of its view.
void compute(const Options& o, Frame& f) {
  PictureBands bands({f.view.x1, f.view.y1, f.view.x2, f.view.y2, f.view.limit, o.width, o.height,
                      o.supersample, o.style, f.palette},
                     f.deep, f.reference);
  f.rgb = bands.rgb();
  f.stride = bands.stride();
  f.pixels.resize(f.stride * o.height);
  // Band by band, so that a signal stops the tool before the next one.
  for_each_band(bands, 0, o.height, [&](std::vector<uint8_t>& band, int top, int rows) {
    std::copy(band.begin(), band.begin() + rows * f.stride, f.pixels.begin() + top * f.stride);
  });
}

void make_movie(Options o) {
  if (o.join) {
    std::string error;
    if (!join_movie(o.out, o.joined, error)) refuse(kFailed, error);
    return;
  }
  InputView from_view = input_view(o.from, o.deep), to_view = input_view(o.to, o.deep);
  for (InputView* end : {&from_view, &to_view})
    prepare_to_draw(*end, o.stretch, o.width * o.supersample, o.height * o.supersample);
  const ValoresFractal& from = from_view.v;
  const FramePath path(o, from_view, to_view);
  mandel_set_threads(o.threads);
  std::string label;
  if (o.piece.count) {
    const MoviePieceLabel piece = movie_piece(o, from_view, to_view, path);
    o.first = piece.first;
    o.last = piece.last;
    label = label_text(piece);
  }

  std::unique_ptr<Sink> sink;
  FramesSink* folder = nullptr;
  if (o.output == Output::video) {
    sink = std::make_unique<VideoSink>(o, label);
  } else if (o.output == Output::frames) {
    auto frames = std::make_unique<FramesSink>(o, from);
    folder = frames.get();
    sink = std::move(frames);
  }

  FrameRing ring;
  progress::Bar progress(o.last - o.first + 1, "frame");
  std::thread writer;
  if (sink)
    writer = std::thread([&] {
      std::string error;
      while (std::unique_ptr<Frame> f = ring.take_full()) {
        if (!sink->write(*f, error)) {
          ring.fail(error);
          break;
        }
        ring.give_back(std::move(f));
        progress.advance();
      }
      // A stopped movie is abandoned, never finished.
      if (!ring.failed(error) && batch_tool::stop_signal() == 0 && !sink->finish(error)) ring.fail(error);
      ring.writer_ended();
    });
  // The writer is joined on every way out, a refusal included.
  // On the way out of an exception the writer stops without finishing the movie; after a
  // signal it is woken, as often as it takes, from a write that waits on a pipe nobody
  // drains, so that it sees the tool stop.
  struct Join {
    FrameRing& ring;
    std::thread& writer;
    void now() {
      if (!writer.joinable()) return;
      while (!ring.wait_for_writer(kStopCheck))
        if (const int n = batch_tool::stop_signal()) ::pthread_kill(writer.native_handle(), n);
      writer.join();
    }
    ~Join() {
      if (!writer.joinable()) return;
      ring.fail("stopped");
      now();
    }
  } join{ring, writer};

  for (long i = o.first; i <= o.last; ++i) {
    std::unique_ptr<Frame> f = ring.take_free();
    batch_tool::stop_if_asked();
    if (!f) break;
    f->index = i;
    const FrameView view = path.at(i);
    f->view = view.view;
    f->deep = view.deep;
    f->reference = view.reference;
    // One turn of the rotation every 450 ms of the movie, as the animation's frames are timed.
    f->palette = view_palette(from_view, o.rotate ? static_cast<int>(i * 20 / (9L * o.fps) % 15) : 0);
    f->kept = folder && o.resume && folder->holds(*f);
    if (!f->kept) compute(o, *f);
    if (sink) {
      ring.put_full(std::move(f));
    } else {
      ring.give_back(std::move(f));
      progress.advance();
    }
  }
  ring.close();
  join.now();
  batch_tool::stop_if_asked();
  std::string error;
  if (ring.failed(error)) refuse(kFailed, error);
}

}  // namespace

int main(int argc, char** argv) {
  return batch_tool::run("cardiolux-movie", [&] { make_movie(parse_options(argc, argv)); });
}
