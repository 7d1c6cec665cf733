#include "movie_pieces.h"

#include <cstdint>
#include <string>
#include <vector>

#include "pieces.h"
#include "video_writer.h"

namespace {

// What a frame costs besides its points' steps, in steps, fitted to the processor time of
// movie pieces: the renderer's work around each point, and encoding each pixel, which grows
// with the detail that deeper views (higher limits) have.
constexpr int64_t kPointSteps = 150, kEncodeSteps = 600;
constexpr int kSampleColumns = 32, kSampleRows = 24;

}  // namespace

MoviePieceLabel movie_piece(const Options& o, const InputView& from, const InputView& to, const FramePath& path) {
  const int64_t pixels = static_cast<int64_t>(o.width) * o.height;
  const int64_t points = pixels * o.supersample * o.supersample;
  std::vector<int64_t> costs;
  for (long i = 0; i < o.frames; ++i) {
    const FrameView f = path.at(i);
    const zoom_path::View& v = f.view;
    const int64_t samples = kSampleColumns * kSampleRows;
    // Doubles cannot sample a deep frame: its points are taken to cost a quarter of the limit.
    const int64_t sampled = f.deep ? v.limit * samples / 4
                                   : pieces::sample_cost(v.x1, v.y1, v.x2, v.y2, v.limit, kSampleColumns, kSampleRows);
    const int64_t encoding = o.output == Output::video ? kEncodeSteps + v.limit : 0;
    costs.push_back((sampled / samples + kPointSteps) * points + encoding * pixels);
  }
  const std::vector<size_t> bounds = pieces::split(costs, o.piece.count);
  const std::string container = VideoWriter::muxer_of(o.container);
  const std::string options = "frames=" + std::to_string(o.frames) + " fps=" + std::to_string(o.fps) +
                              " size=" + std::to_string(o.width) + "x" + std::to_string(o.height) +
                              " style=" + std::to_string(o.style) + " supersample=" +
                              std::to_string(o.supersample) + " rotate=" + std::to_string(o.rotate) +
                              " output=" + (o.output == Output::video ? container : "frames");
  MoviePieceLabel label;
  label.identity = pieces::identity(view_text(from) + view_text(to) + options);
  label.index = o.piece.index;
  label.count = o.piece.count;
  label.first = static_cast<long>(bounds[o.piece.index - 1]);
  label.last = static_cast<long>(bounds[o.piece.index]) - 1;
  label.frames = o.frames;
  label.fps = o.fps;
  return label;
}
