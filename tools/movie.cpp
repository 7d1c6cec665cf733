// cardiolux-movie: a zoom movie from one saved view to another, as a video or as PNG frames.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch_tool.h"
#include "captura.h"
#include "column_pool.h"
#include "png_writer.h"
#include "picture_bands.h"
#include "pieces.h"
#include "print_colours.h"
#include "progress.h"
#include "safe_file.h"
#include "tool_options.h"
#include "video_join.h"
#include "video_writer.h"
#include "view_input.h"
#include "zoom_path.h"

namespace {

using batch_tool::kBadOption;
using batch_tool::kFailed;
using batch_tool::refuse;

constexpr tool_options::Size kMinSize{16, 12}, kMaxSize{7680, 4320};
constexpr long kMaxFrames = 1000000;  // frame-999999.png is the last six-digit name
constexpr int kMaxFps = 240;
constexpr int kFramesInFlight = 3;  // one computed, one waiting, one encoded

const char* kUsage =
    "usage: cardiolux-movie FROM TO -o OUT [--seconds S | --frames N] [--fps F] [--size WxH]\n"
    "                       [--style 0|1] [--rotate] [--piece I/K | --range A-B]\n"
    "                       [--supersample N] [--threads T] [--compute-only]\n"
    "       cardiolux-movie --join -o OUT PIECE...\n"
    "  FROM, TO   fractal slot files (fra/7.fra) or PNGs saved with Print Screen: the first\n"
    "             and the last frame\n"
    "  -o         OUT.mp4 (H.264), OUT.mkv (H.264 in Matroska), OUT.webm (VP9), OUT.ts (H.264\n"
    "             in MPEG-TS; - for the standard output), or DIR/ for DIR/frame-000000.png, ...\n"
    "  --seconds  the movie's length (default 10); --frames: its frame count, 2 to 1000000\n"
    "  --fps      frames per second, 1 to 240 (default 30)\n"
    "  --size     16x12 up to 7680x4320 (default 640x480; even sides for a video)\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --rotate   turn FROM's palette by one entry every 450 ms, as the palette animation does\n"
    "  --piece    only piece I of K of the movie (frames split by their estimated cost),\n"
    "             labelled with the movie and its place in it: for many machines, then --join\n"
    "  --range    only frames A to B (counted from 0), unlabelled\n"
    "  --join     the movie from all the pieces of one movie, given in any order, their\n"
    "             frames copied without encoding\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "  --threads  computing threads (default one per processor)\n"
    "  --compute-only  compute the frames and write nothing (to time the renderer)\n"
    "examples:\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o zoom.mp4 --size 1280x720\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o part-1.mp4 --size 1280x720 --piece 1/4\n"
    "  cardiolux-movie --join -o zoom.mp4 part-*.mp4\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o frames/ --frames 120\n";

enum class Output { video, frames, none };

// Filled by parse_options; make_movie later narrows first and last when a piece was asked for. A
// piece.count of 0 means no piece, and frames stays the whole movie's count even when only some
// are rendered.
struct Options {
  std::string from, to, out;
  Output output = Output::none;
  VideoWriter::Container container = VideoWriter::Container::mp4;
  int width = 640, height = 480, style = 1, supersample = 1, fps = 30, threads = 0;
  double seconds = 10;
  bool seconds_given = false, rotate = false, compute_only = false;
  long frames = 0;           // the whole movie's
  long first = 0, last = 0;  // the frames this run renders
  pieces::Piece piece;
  bool join = false;
  std::vector<std::string> joined;
};

bool parse_seconds(const std::string& text, double& out) {
  // Allowing only digits and dots keeps out the signs, exponents, hexadecimal and "inf" that
  // strtod would take. Text such as "1.2.3" passes here but fails below, because strtod stops at
  // the second dot.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && out > 0 && out <= 1e7;
}

// Frame 42 becomes frame-000042.png. The padding makes alphabetical order the frame order, and
// gives every frame number below a million a 16-character name, which parse_options relies on.
std::string frame_name(long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
  return name;
}

// Reads the words in any order, then checks how they combine, since most limits depend on several
// options. The checks count on refuse not returning: the code after each one uses the values as
// valid.
Options parse_options(int argc, char** argv) {
  Options o;
  std::string range, seconds_text = "10";
  bool frames_given = false;
  std::vector<std::string> inputs;
  tool_options::Arguments args(argc, argv, kUsage);
  while (args.next()) {
    const std::string& arg = args.word();
    if (arg == "-o") {
      o.out = args.value();
      if (o.out.empty()) refuse(kBadOption, "-o needs a file name");
    } else if (arg == "--size") {
      const tool_options::Size size = tool_options::size_value(args.value(), kMinSize, kMaxSize);
      o.width = size.width;
      o.height = size.height;
    } else if (arg == "--seconds") {
      seconds_text = args.value();
      if (!parse_seconds(seconds_text, o.seconds))
        refuse(kBadOption, "bad length '" + seconds_text + "': seconds above 0");
      o.seconds_given = true;
    } else if (arg == "--frames") {
      o.frames = tool_options::count_value(args.value(), "frame count", 2, kMaxFrames);
      frames_given = true;
    } else if (arg == "--fps") {
      o.fps = static_cast<int>(tool_options::count_value(args.value(), "frame rate", 1, kMaxFps));
    } else if (arg == "--style") {
      o.style = tool_options::style_value(args.value());
    } else if (arg == "--supersample") {
      o.supersample = tool_options::supersample_value(args.value());
    } else if (arg == "--threads") {
      o.threads = static_cast<int>(tool_options::count_value(args.value(), "thread count", 1, 1024));
    } else if (arg == "--range") {
      range = args.value();
      // An empty range must be refused here, because further down an empty string means that
      // --range was not given.
      if (range.empty()) refuse(kBadOption, "bad range '': A-B, frames counted from 0");
    } else if (arg == "--piece") {
      o.piece = pieces::piece_value(args.value(), kMaxFrames);
    } else if (arg == "--join") {
      o.join = true;
    } else if (arg == "--rotate") {
      o.rotate = true;
    } else if (arg == "--compute-only") {
      o.compute_only = true;
    } else if (args.is_option()) {
      args.refuse_unknown();
    } else {
      inputs.push_back(arg);
    }
  }
  // The 4 stands for the program's name, --join, -o and OUT: joining two pieces gives argc 6. This
  // branch returns before the frame count is worked out, as a join takes its frames from the
  // pieces.
  if (o.join) {
    // Only --join, -o OUT and the pieces: any other word is an option or its value.
    if (argc != static_cast<int>(inputs.size()) + 4)
      refuse(kBadOption, "--join takes only -o OUT and the pieces");
    if (o.out.empty()) refuse(kBadOption, "--join needs -o OUT");
    if (inputs.empty()) refuse(kBadOption, "--join needs the pieces to join");
    tool_options::refuse_if_input(o.out, inputs);
    o.joined = inputs;
    return o;
  }
  if (inputs.size() != 2) refuse(kBadOption, "give two views, FROM and TO (see --help)");
  o.from = inputs[0];
  o.to = inputs[1];
  if (frames_given && o.seconds_given) refuse(kBadOption, "give --seconds or --frames, not both");
  if (!frames_given) {
    const double frames = o.seconds * o.fps;
    // These bounds match the rounding below: 1.5 rounds up to the minimum of 2, and 1000000.5
    // would round to one frame too many. A length of 2.5 s at 25 fps is 62.5 and becomes 63
    // frames.
    if (!(frames >= 1.5 && frames < kMaxFrames + 0.5))
      refuse(kBadOption, "a length of " + seconds_text + " s at " + std::to_string(o.fps) +
                    " fps is not 2 to 1000000 frames");
    o.frames = std::lround(frames);
  }
  // The whole movie is the default. A range replaces it below, but a piece can only be placed in
  // make_movie, because its bounds depend on the views, which are not loaded yet.
  o.first = 0;
  o.last = o.frames - 1;
  if (o.piece.count && !range.empty()) refuse(kBadOption, "give --piece or --range, not both");
  if (o.piece.count > o.frames)
    refuse(kBadOption, "a movie of " + std::to_string(o.frames) + " frames has at most " +
                           std::to_string(o.frames) + " pieces");
  if (o.piece.count && o.compute_only) refuse(kBadOption, "--piece writes a piece: no --compute-only with it");
  if (!range.empty()) {
    // Both ends are included: "100-199" renders 100 frames. They keep their numbers in the whole
    // movie, so the first one written to a folder is frame-000100.png.
    const auto dash = range.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos || !tool_options::parse_count(range.substr(0, dash), 0, kMaxFrames, a) ||
        !tool_options::parse_count(range.substr(dash + 1), 0, kMaxFrames, b) || a > b || b >= o.frames)
      refuse(kBadOption, "bad range '" + range + "': A-B with A <= B < " + std::to_string(o.frames) +
                    ", frames counted from 0");
    o.first = a;
    o.last = b;
  }

  // output stays none here, which later leaves make_movie without a sink and without a writing
  // thread.
  if (o.compute_only) {
    if (!o.out.empty()) refuse(kBadOption, "--compute-only writes nothing: no -o with it");
    return o;
  }
  if (o.out.empty()) refuse(kBadOption, "no output: -o OUT.mp4, OUT.mkv, OUT.webm, OUT.ts or DIR/ (see --help)");
  if (o.out.back() == '/') {
    o.output = Output::frames;
    // A frame must not replace an input: only one with a frame's name can.
    for (const std::string& input : {o.from, o.to}) {
      const std::string name = std::filesystem::path(input).filename().string();
      long frame = -1;
      // The 16 characters are "frame-", six digits and ".png"; comparing with frame_name confirms
      // the ending as well. With --piece, first and last still span the whole movie at this point,
      // so an input named like a frame of another piece is refused too.
      if (name.size() == 16 && name.compare(0, 6, "frame-") == 0 &&
          tool_options::parse_count(name.substr(6, 6), 0, kMaxFrames - 1, frame) && name == frame_name(frame) &&
          frame >= o.first && frame <= o.last && same_file(o.out + name, input))
        refuse(kBadOption, "output " + o.out + name + " is an input");
    }
    return o;
  }
  o.output = Output::video;
  // Fills o.container from the output's name. Testing the format and its encoder here reports an
  // unusable output before any view is read or frame computed.
  if (!VideoWriter::container_of(o.out, o.container))
    refuse(kBadOption, "cannot tell the format of '" + o.out + "': .mp4, .mkv, .webm, .ts or DIR/");
  if (!VideoWriter::encoder_for(o.container))
    refuse(kBadOption, o.out + ": this FFmpeg has no encoder for it");
  if (o.width % 2 || o.height % 2)
    refuse(kBadOption, "bad size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                  ": a video needs even sides");
  tool_options::refuse_if_input(o.out, {o.from, o.to});
  return o;
}

// A frame on its way from the computing thread to the writing one.
struct Frame {
  long index = 0;
  zoom_path::View view{};
  // Each frame has its own palette because the rotation changes it over time, while the writer may
  // still be busy with an earlier frame.
  png_io::Palette palette{};
  std::vector<uint8_t> pixels;  // palette entries `stride` apart, or RGB rows when supersampled
  size_t stride = 0;
  // Set by compute; the sinks read it to know which of the two layouts pixels holds.
  bool rgb = false;
};

// The frames go round between the computing thread and the writing one, so at most
// kFramesInFlight of them ever exist.
class FrameRing {
 public:
  // The only place where frames are made. Afterwards they move between the two queues and the
  // threads, so their pixel buffers are reused, and a slow writer makes take_free wait once all of
  // them are in use.
  FrameRing() {
    for (int i = 0; i < kFramesInFlight; ++i) free_.push_back(std::make_unique<Frame>());
  }
  // A frame to fill, or null once the writer has failed.
  std::unique_ptr<Frame> take_free() { return take(free_); }
  void put_full(std::unique_ptr<Frame> f) { put(full_, std::move(f)); }
  // The next frame to write, or null after the last one.
  std::unique_ptr<Frame> take_full() { return take(full_); }
  void give_back(std::unique_ptr<Frame> f) { put(free_, std::move(f)); }
  // Says that no more full frames will come. Those already queued are still handed out before
  // take_full returns null.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // Keeps the first error, so a later "stopped" cannot hide the real cause. Waking everyone
  // matters here: the computing thread may be waiting for a free frame that the failed writer will
  // not give back.
  void fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) error_ = error;
    failed_ = true;
    changed_.notify_all();
  }
  // Overwrites error in either case, leaving it empty when nothing has failed.
  bool failed(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error = error_;
    return failed_;
  }

 private:
  using Queue = std::deque<std::unique_ptr<Frame>>;
  std::unique_ptr<Frame> take(Queue& q) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Closing ends the wait only for the full queue. For the free queue an empty moment just means
    // that the writer is behind, and a frame will come back.
    changed_.wait(lock, [&] { return failed_ || !q.empty() || (&q == &full_ && closed_); });
    // A failure wins over frames still queued, so both threads stop at once. Without a failure,
    // the queue can be empty here only because the ring was closed.
    if (failed_ || q.empty()) return nullptr;
    std::unique_ptr<Frame> f = std::move(q.front());
    q.pop_front();
    return f;
  }
  void put(Queue& q, std::unique_ptr<Frame> f) {
    std::lock_guard<std::mutex> lock(mutex_);
    q.push_back(std::move(f));
    // Both queues share one condition variable, so all waiters are woken and each tests its own
    // condition again.
    changed_.notify_all();
  }

  // Guards the queues, the flags and the error, but not a frame's contents: those belong to
  // whichever thread holds the pointer, which is what lets computing and writing run at the same
  // time.
  std::mutex mutex_;
  std::condition_variable changed_;
  Queue free_, full_;
  bool closed_ = false, failed_ = false;
  std::string error_;
};

// Where the frames go: a video, or PNG files in a folder.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool write(Frame& f, std::string& error) = 0;
  // Called once after the last frame, and only if no write failed; a movie that was stopped is
  // dropped without it.
  virtual bool finish(std::string& error) = 0;
};

class VideoSink : public Sink {
 public:
  VideoSink(const Options& o, const std::string& label) : o_(o) {
    std::string error;
    // Opening happens in the constructor, before make_movie starts the writing thread, so a
    // refusal here has no thread to stop. The label is empty unless this run makes a piece.
    if (!video_.open(o.out, {o.container, o.width, o.height, o.fps, o.first, o.piece.count > 0, label}, error))
      refuse(kFailed, error);
  }
  bool write(Frame& f, std::string& error) override {
    const size_t row = static_cast<size_t>(o_.width) * 3;
    if (f.rgb) return video_.write_rgb(f.pixels.data(), row, error);
    // The video takes RGB, so palette entries are expanded first. At 640x480 a row is 1920 bytes
    // and the buffer 921600; the size is the same for each frame, so only the first such call
    // allocates.
    rgb_.resize(row * o_.height);
    for (int y = 0; y < o_.height; ++y) {
      const uint8_t* entries = &f.pixels[y * f.stride];
      uint8_t* out = &rgb_[y * row];
      for (int x = 0; x < o_.width; ++x, out += 3) {
        const png_io::Rgb8 c = f.palette[entries[x]];
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
      }
    }
    return video_.write_rgb(rgb_.data(), row, error);
  }
  bool finish(std::string& error) override { return video_.finish(error); }

 private:
  // A reference, so the options must outlive the sink. They are make_movie's own copy, with first
  // and last already settled.
  const Options& o_;
  VideoWriter video_;
  std::vector<uint8_t> rgb_;
};

// Each frame carries its view as a capture does, so that the renderer (or another movie) can
// start from any frame.
class FramesSink : public Sink {
 public:
  FramesSink(const Options& o, const ValoresFractal& from) : o_(o), from_(from) {
    std::error_code ec;
    // A folder that already exists is not an error, so frames can be added to it by several runs
    // with different ranges.
    std::filesystem::create_directories(o.out, ec);
    if (ec) refuse(kFailed, o.out + ": " + ec.message());
  }
  bool write(Frame& f, std::string& error) override {
    // Everything but the corners and the limit, such as the palette, is taken from FROM.
    ValoresFractal v = from_;
    v.x1 = f.view.x1, v.y1 = f.view.y1, v.x2 = f.view.x2, v.y2 = f.view.y2;
    v.limite = f.view.limit;
    const png_io::TextChunks text{{captura::kClaveVista, texto_fractal(v)}};
    const std::string path = o_.out + frame_name(f.index);
    png_io::Writer png;
    const bool opened = f.rgb ? png.open_rgb(path, o_.width, o_.height, text, error)
                              : png.open_indexed(path, o_.width, o_.height, f.palette, text, error);
    // The whole picture goes out as a single band. The chain stops at the first step that fails,
    // so error keeps that step's reason.
    return opened && png.write_band(f.pixels, o_.height, f.rgb ? o_.width * 3 : f.stride, error) &&
           png.finish(error);
  }
  // Nothing is left to do: write completes each file by itself.
  bool finish(std::string&) override { return true; }

 private:
  const Options& o_;
  ValoresFractal from_;
};

// The frame's picture, computed as the batch renderer computes a print of its view.
void compute(const Options& o, Frame& f) {
  // The frame's view and palette must be set before this, since the drawing gets both here.
  PictureBands bands({f.view.x1, f.view.y1, f.view.x2, f.view.y2, f.view.limit, o.width, o.height,
                      o.supersample, o.style, f.palette});
  f.rgb = bands.rgb();
  f.stride = bands.stride();
  // The stride depends on whether the picture is RGB or indexed, so it has to be known before the
  // buffer is sized.
  f.pixels.resize(f.stride * o.height);
  bands.draw(0, o.height, f.pixels.data());
}

zoom_path::View view_of(const ValoresFractal& v) { return {v.x1, v.y1, v.x2, v.y2, v.limite}; }

// What a frame costs besides its points' steps, in steps, fitted to the processor time of
// movie pieces: the renderer's work around each point, and encoding each pixel, which grows
// with the detail that deeper views (higher limits) have.
constexpr int64_t kPointSteps = 150, kEncodeSteps = 600;
constexpr int kSampleColumns = 32, kSampleRows = 24;

// The frames piece o.piece takes, split by the estimated cost of each frame, and its label.
PieceLabel piece_of(const Options& o, const ValoresFractal& from, const ValoresFractal& to,
                    const zoom_path::Path& path) {
  const int64_t pixels = static_cast<int64_t>(o.width) * o.height;
  // Supersampling by 2 makes four times the points but not more pixels to encode, so the two are
  // counted apart.
  const int64_t points = pixels * o.supersample * o.supersample;
  std::vector<int64_t> costs;
  // Goes through every frame, not only this piece's, because each machine works out the whole
  // split alone and all must arrive at the same bounds.
  for (long i = 0; i < o.frames; ++i) {
    const zoom_path::View v = path.at(static_cast<int>(i));
    const int64_t sampled = pieces::sample_cost(v.x1, v.y1, v.x2, v.y2, v.limit, kSampleColumns, kSampleRows);
    const int64_t samples = kSampleColumns * kSampleRows;
    const int64_t encoding = o.output == Output::video ? kEncodeSteps + v.limit : 0;
    // At 640x480 without supersampling, an average of 100 steps and a limit of 500 cost (100 +
    // 150) * 307200 + (600 + 500) * 307200 = 414720000 for a video frame.
    costs.push_back((sampled / samples + kPointSteps) * points + encoding * pixels);
  }
  const std::vector<size_t> bounds = pieces::split(costs, o.piece.count);
  const std::string container = VideoWriter::muxer_of(o.container);
  // Together with both views, these settings identify the movie, so an option that changes its
  // frames belongs in this text. The thread count and the output's name are left out, which lets
  // machines differ in them.
  const std::string options = "frames=" + std::to_string(o.frames) + " fps=" + std::to_string(o.fps) +
                              " size=" + std::to_string(o.width) + "x" + std::to_string(o.height) +
                              " style=" + std::to_string(o.style) + " supersample=" +
                              std::to_string(o.supersample) + " rotate=" + std::to_string(o.rotate) +
                              " output=" + (o.output == Output::video ? container : "frames");
  PieceLabel label;
  label.identity = pieces::identity(texto_fractal(from) + texto_fractal(to) + options);
  label.index = o.piece.index;
  label.count = o.piece.count;
  // Piece numbers start at 1 and bounds holds where each piece begins, followed by the end. With
  // bounds 0, 40, 100, piece 2 takes frames 40 to 99.
  label.first = static_cast<long>(bounds[o.piece.index - 1]);
  label.last = static_cast<long>(bounds[o.piece.index]) - 1;
  label.frames = o.frames;
  label.fps = o.fps;
  return label;
}

void make_movie(Options o) {
  if (o.join) {
    std::string error;
    if (!join_movie(o.out, o.joined, error)) refuse(kFailed, error);
    return;
  }
  const ValoresFractal from = input_view(o.from), to = input_view(o.to);
  // Only the corners are compared, so two views that differ just in limit or palette count as the
  // same.
  if (from.x1 == to.x1 && from.y1 == to.y1 && from.x2 == to.x2 && from.y2 == to.y2)
    refuse(kFailed, o.from + " and " + o.to + " show the same view: there is nothing to zoom");
  const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  for (const auto& [path, v] : {std::make_pair(o.from, from), std::make_pair(o.to, to)})
    if (!zoom_path::resolvable(view_of(v), o.width * o.supersample, o.height * o.supersample))
      refuse(kFailed, path + ": the view is too small for doubles at " + size +
                    ": neighbouring pixels would fall on the same number");
  mandel_set_threads(o.threads);
  const zoom_path::Path path(view_of(from), view_of(to), static_cast<int>(o.frames));
  std::string label;
  // Has to come before the sink and the progress bar: the video is opened with the first frame and
  // the label, and the bar counts the frames between first and last.
  if (o.piece.count) {
    const PieceLabel piece = piece_of(o, from, to, path);
    o.first = piece.first;
    o.last = piece.last;
    label = label_text(piece);
  }

  std::unique_ptr<Sink> sink;
  if (o.output == Output::video) {
    sink = std::make_unique<VideoSink>(o, label);
  } else if (o.output == Output::frames) {
    sink = std::make_unique<FramesSink>(o, from);
  }

  // The ring, the bar and the sink are used by the writing thread, so they are declared before the
  // guard that joins it. Destruction runs backwards and ends the thread while they still exist.
  FrameRing ring;
  progress::Bar progress(o.last - o.first + 1, "frame");
  std::thread writer;
  if (sink)
    writer = std::thread([&] {
      std::string error;
      while (std::unique_ptr<Frame> f = ring.take_full()) {
        // Failing the ring also makes take_free return null, which ends the computing loop.
        if (!sink->write(*f, error)) return ring.fail(error);
        ring.give_back(std::move(f));
        progress.advance();
      }
      // take_full returns null both after the last frame and after a failure, so the ring is asked
      // which it was before the output is completed.
      if (!ring.failed(error) && !sink->finish(error)) ring.fail(error);
    });
  // The writer is joined on every way out, a refusal included.
  // On the way out of an exception the writer stops without finishing the movie.
  struct Join {
    FrameRing& ring;
    std::thread& writer;
    ~Join() {
      // On the normal way out the thread has already been joined below, and the guard does
      // nothing.
      if (!writer.joinable()) return;
      ring.fail("stopped");
      writer.join();
    }
  } join{ring, writer};

  for (long i = o.first; i <= o.last; ++i) {
    std::unique_ptr<Frame> f = ring.take_free();
    // The writer has failed; its reason is reported after it has been joined.
    if (!f) break;
    // The index counts from the start of the movie even in a piece, so view and palette turn do
    // not depend on which run renders the frame. At 30 fps a turn lasts 13.5 frames: frame 13
    // gives 260 / 270 = 0, frame 14 gives 1 and frame 27 gives 2. After 15 turns, at frame 203,
    // the palette is back at its start.
    f->index = i;
    f->view = path.at(static_cast<int>(i));
    // One turn of the rotation every 450 ms of the movie, as the animation's frames are timed.
    f->palette =
        generated_palette(from.paleta, o.rotate ? static_cast<int>(i * 20 / (9L * o.fps) % 15) : 0);
    compute(o, *f);
    if (sink) {
      ring.put_full(std::move(f));
    } else {
      // Without a writer the frame goes straight back to the free queue; otherwise the loop would
      // wait forever once the frames ran out.
      ring.give_back(std::move(f));
      progress.advance();
    }
  }
  // Must come before the join, or the writer would keep waiting for another frame.
  ring.close();
  if (writer.joinable()) writer.join();
  std::string error;
  // Asked only after the join, so that an error from finishing the file is seen as well.
  if (ring.failed(error)) refuse(kFailed, error);
}

}  // namespace

int main(int argc, char** argv) {
  // Parsing runs inside the callable too, so its refusals and those of the rendering both happen
  // within run.
  return batch_tool::run("cardiolux-movie", [&] { make_movie(parse_options(argc, argv)); });
}
