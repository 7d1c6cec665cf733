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

#include "band_renderer.h"
#include "captura.h"
#include "column_pool.h"
#include "png_writer.h"
#include "print_colours.h"
#include "safe_file.h"
#include "tool_options.h"
#include "video_writer.h"
#include "view_input.h"
#include "zoom_path.h"

namespace {

constexpr int kMinWidth = 16, kMinHeight = 12, kMaxWidth = 7680, kMaxHeight = 4320;
constexpr long kMaxFrames = 1000000;  // frame-999999.png is the last six-digit name
constexpr int kMaxFps = 240;
constexpr int kFramesInFlight = 3;  // one computed, one waiting, one encoded

const char* kUsage =
    "usage: cardiolux-movie FROM TO -o OUT [--seconds S | --frames N] [--fps F] [--size WxH]\n"
    "                       [--style 0|1] [--rotate] [--range A-B] [--supersample N]\n"
    "                       [--threads T] [--compute-only]\n"
    "  FROM, TO   fractal slot files (fra/7.fra) or PNGs saved with Print Screen: the first\n"
    "             and the last frame\n"
    "  -o         OUT.mp4 (H.264), OUT.webm (VP9), OUT.ts (H.264 in MPEG-TS; - for the\n"
    "             standard output), or DIR/ for DIR/frame-000000.png, ...\n"
    "  --seconds  the movie's length (default 10); --frames: its frame count, 2 to 1000000\n"
    "  --fps      frames per second, 1 to 240 (default 30)\n"
    "  --size     16x12 up to 7680x4320 (default 640x480; even sides for a video)\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --rotate   turn FROM's palette by one entry every 450 ms, as the palette animation does\n"
    "  --range    only frames A to B (counted from 0): a piece of the movie, to be joined\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "  --threads  computing threads (default one per processor)\n"
    "  --compute-only  compute the frames and write nothing (to time the renderer)\n"
    "examples:\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o zoom.mp4 --size 1280x720\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o part-1.ts --size 1280x720 --range 0-99\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o frames/ --frames 120\n";

enum class Output { video, frames, none };

struct Options {
  std::string from, to, out;
  Output output = Output::none;
  VideoWriter::Container container = VideoWriter::Container::mp4;
  int width = 640, height = 480, style = 1, supersample = 1, fps = 30, threads = 0;
  double seconds = 10;
  bool seconds_given = false, rotate = false, compute_only = false;
  long frames = 0;           // the whole movie's
  long first = 0, last = 0;  // the frames this run renders
};

// Thrown to end the run: the writers' destructors then remove what was not finished.
struct Refusal {
  int status;
  std::string reason;
};

[[noreturn]] void refuse(int status, const std::string& reason) { throw Refusal{status, reason}; }

// Plain digits, at most `digits` of them.
bool parse_count(const std::string& text, size_t digits, long& out) {
  if (text.empty() || text.size() > digits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stol(text);
  return true;
}

bool parse_seconds(const std::string& text, double& out) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && out > 0 && out <= 1e7;
}

std::string frame_name(long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
  return name;
}

Options parse_options(int argc, char** argv) {
  Options o;
  std::string range, seconds_text = "10";
  bool frames_given = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) refuse(2, arg + " needs a value");
      return argv[++i];
    };
    long number = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "-o") {
      o.out = value();
      if (o.out.empty()) refuse(2, "-o needs a file name");
    } else if (arg == "--size") {
      const std::string size = value();
      if (!parse_size(size, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight, o.width, o.height))
        refuse(2, "bad size '" + size + "': from 16x12 up to 7680x4320");
    } else if (arg == "--seconds") {
      const std::string seconds = value();
      if (!parse_seconds(seconds, o.seconds))
        refuse(2, "bad length '" + seconds + "': seconds above 0");
      o.seconds_given = true;
      seconds_text = seconds;
    } else if (arg == "--frames") {
      const std::string frames = value();
      if (!parse_count(frames, 7, o.frames) || o.frames < 2 || o.frames > kMaxFrames)
        refuse(2, "bad frame count '" + frames + "': 2 to 1000000");
      frames_given = true;
    } else if (arg == "--fps") {
      const std::string fps = value();
      if (!parse_count(fps, 3, number) || number < 1 || number > kMaxFps)
        refuse(2, "bad frame rate '" + fps + "': 1 to 240");
      o.fps = static_cast<int>(number);
    } else if (arg == "--style") {
      const std::string style = value();
      if (style != "0" && style != "1") refuse(2, "bad style '" + style + "': 0 or 1");
      o.style = style[0] - '0';
    } else if (arg == "--supersample") {
      const std::string factor = value();
      if (factor.size() != 1 || factor[0] < '1' || factor[0] > '4')
        refuse(2, "bad supersample '" + factor + "': 1 to 4");
      o.supersample = factor[0] - '0';
    } else if (arg == "--threads") {
      const std::string threads = value();
      if (!parse_count(threads, 4, number) || number < 1 || number > 1024)
        refuse(2, "bad thread count '" + threads + "': 1 to 1024");
      o.threads = static_cast<int>(number);
    } else if (arg == "--range") {
      range = value();
      if (range.empty()) refuse(2, "bad range '': A-B, frames counted from 0");
    } else if (arg == "--rotate") {
      o.rotate = true;
    } else if (arg == "--compute-only") {
      o.compute_only = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      refuse(2, "unknown option '" + arg + "' (see --help)");
    } else {
      inputs.push_back(arg);
    }
  }
  if (inputs.size() != 2) refuse(2, "give two views, FROM and TO (see --help)");
  o.from = inputs[0];
  o.to = inputs[1];
  if (frames_given && o.seconds_given) refuse(2, "give --seconds or --frames, not both");
  if (!frames_given) {
    const double frames = o.seconds * o.fps;
    if (!(frames >= 1.5 && frames < kMaxFrames + 0.5))
      refuse(2, "a length of " + seconds_text + " s at " + std::to_string(o.fps) +
                    " fps is not 2 to 1000000 frames");
    o.frames = std::lround(frames);
  }
  o.first = 0;
  o.last = o.frames - 1;
  if (!range.empty()) {
    const auto dash = range.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos || !parse_count(range.substr(0, dash), 7, a) ||
        !parse_count(range.substr(dash + 1), 7, b) || a > b || b >= o.frames)
      refuse(2, "bad range '" + range + "': A-B with A <= B < " + std::to_string(o.frames) +
                    ", frames counted from 0");
    o.first = a;
    o.last = b;
  }

  if (o.compute_only) {
    if (!o.out.empty()) refuse(2, "--compute-only writes nothing: no -o with it");
    return o;
  }
  if (o.out.empty()) refuse(2, "no output: -o OUT.mp4, OUT.webm, OUT.ts or DIR/ (see --help)");
  if (o.out.back() == '/') {
    o.output = Output::frames;
    // A frame must not replace an input: only one with a frame's name can.
    for (const std::string& input : {o.from, o.to}) {
      const std::string name = std::filesystem::path(input).filename().string();
      long frame = -1;
      if (name.size() == 16 && name.compare(0, 6, "frame-") == 0 &&
          parse_count(name.substr(6, 6), 6, frame) && name == frame_name(frame) &&
          frame >= o.first && frame <= o.last && same_file(o.out + name, input))
        refuse(2, "output " + o.out + name + " is an input");
    }
    return o;
  }
  o.output = Output::video;
  if (!VideoWriter::container_of(o.out, o.container))
    refuse(2, "cannot tell the format of '" + o.out + "': .mp4, .webm, .ts or DIR/");
  if (!VideoWriter::encoder_for(o.container))
    refuse(2, o.out + ": this FFmpeg has no encoder for it");
  if (o.width % 2 || o.height % 2)
    refuse(2, "bad size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                  ": a video needs even sides");
  for (const std::string& input : {o.from, o.to})
    if (same_file(o.out, input)) refuse(2, "output " + o.out + " is an input");
  return o;
}

// A frame on its way from the computing thread to the writing one.
struct Frame {
  long index = 0;
  zoom_path::View view{};
  png_io::Palette palette{};
  std::vector<uint8_t> pixels;  // palette entries `stride` apart, or RGB rows when supersampled
  size_t stride = 0;
  bool rgb = false;
};

// The frames go round between the computing thread and the writing one, so at most
// kFramesInFlight of them ever exist.
class FrameRing {
 public:
  FrameRing() {
    for (int i = 0; i < kFramesInFlight; ++i) free_.push_back(std::make_unique<Frame>());
  }
  // A frame to fill, or null once the writer has failed.
  std::unique_ptr<Frame> take_free() { return take(free_); }
  void put_full(std::unique_ptr<Frame> f) { put(full_, std::move(f)); }
  // The next frame to write, or null after the last one.
  std::unique_ptr<Frame> take_full() { return take(full_); }
  void give_back(std::unique_ptr<Frame> f) { put(free_, std::move(f)); }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  void fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) error_ = error;
    failed_ = true;
    changed_.notify_all();
  }
  bool failed(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error = error_;
    return failed_;
  }

 private:
  using Queue = std::deque<std::unique_ptr<Frame>>;
  std::unique_ptr<Frame> take(Queue& q) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || !q.empty() || (&q == &full_ && closed_); });
    if (failed_ || q.empty()) return nullptr;
    std::unique_ptr<Frame> f = std::move(q.front());
    q.pop_front();
    return f;
  }
  void put(Queue& q, std::unique_ptr<Frame> f) {
    std::lock_guard<std::mutex> lock(mutex_);
    q.push_back(std::move(f));
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Queue free_, full_;
  bool closed_ = false, failed_ = false;
  std::string error_;
};

// A bar with the time left, on a terminal only, redrawn a few times a second at most.
class Progress {
 public:
  explicit Progress(long total) : total_(total), shown_(::isatty(STDERR_FILENO)) {}
  void frame_done() {
    ++done_;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done_ < total_ && now - drawn_ < std::chrono::milliseconds(200)) return;
    drawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const long left = std::lround(elapsed / done_ * (total_ - done_));
    const int bar = static_cast<int>(30 * done_ / total_);
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  frame %ld/%ld  %ld:%02ld left ", bar,
                 "##############################", 30 - bar, "",
                 static_cast<int>(100 * done_ / total_), done_, total_, left / 60, left % 60);
    if (done_ == total_) std::fputc('\n', stderr);
  }

 private:
  long total_, done_ = 0;
  bool shown_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now(), drawn_{};
};

// Where the frames go: a video, or PNG files in a folder.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool write(Frame& f, std::string& error) = 0;
  virtual bool finish(std::string& error) = 0;
};

class VideoSink : public Sink {
 public:
  VideoSink(const Options& o) : o_(o) {
    std::string error;
    if (!video_.open(o.out, o.container, o.width, o.height, o.fps, o.first, error))
      refuse(1, error);
  }
  bool write(Frame& f, std::string& error) override {
    const size_t row = static_cast<size_t>(o_.width) * 3;
    if (f.rgb) return video_.write_rgb(f.pixels.data(), row, error);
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
    std::filesystem::create_directories(o.out, ec);
    if (ec) refuse(1, o.out + ": " + ec.message());
  }
  bool write(Frame& f, std::string& error) override {
    ValoresFractal v = from_;
    v.x1 = f.view.x1, v.y1 = f.view.y1, v.x2 = f.view.x2, v.y2 = f.view.y2;
    v.limite = f.view.limit;
    const png_io::TextChunks text{{captura::kClaveVista, texto_fractal(v)}};
    const std::string path = o_.out + frame_name(f.index);
    png_io::Writer png;
    const bool opened = f.rgb ? png.open_rgb(path, o_.width, o_.height, text, error)
                              : png.open_indexed(path, o_.width, o_.height, f.palette, text, error);
    return opened && png.write_band(f.pixels, o_.height, f.rgb ? o_.width * 3 : f.stride, error) &&
           png.finish(error);
  }
  bool finish(std::string&) override { return true; }

 private:
  const Options& o_;
  ValoresFractal from_;
};

// The frame's picture, computed as the batch renderer computes a print of its view.
void compute(const Options& o, Frame& f, std::vector<uint8_t>& band) {
  const int n = o.supersample;
  const band_renderer::Print print{
      f.view.x1, f.view.y1, f.view.x2, f.view.y2, o.width * n, o.height * n, f.view.limit};
  const std::vector<uint8_t> entry_of_steps = entries_of_steps(f.view.limit, o.style);
  const int band_rows = std::max(1, band_renderer::kTileRows / n);
  const size_t stride = band_renderer::row_stride(print.width);
  f.rgb = n > 1;
  f.stride = f.rgb ? static_cast<size_t>(o.width) * 3 : stride;
  f.pixels.resize(f.stride * o.height);
  if (f.rgb) band.resize(stride * band_rows * n);
  for (int top = 0; top < o.height; top += band_rows) {
    const int rows = std::min(band_rows, o.height - top);
    if (!f.rgb) {
      band_renderer::compute_rows(print, top, rows, entry_of_steps.data(), &f.pixels[top * stride],
                                  stride);
    } else {
      band_renderer::compute_rows(print, top * n, rows * n, entry_of_steps.data(), band.data(),
                                  stride);
      average(band.data(), stride, o.width, rows, n, f.palette, &f.pixels[top * f.stride]);
    }
  }
}

zoom_path::View view_of(const ValoresFractal& v) { return {v.x1, v.y1, v.x2, v.y2, v.limite}; }

ValoresFractal read_input(const std::string& path) {
  ValoresFractal v;
  std::string error;
  if (!read_view(path, v, error)) refuse(1, error);
  return v;
}

void make_movie(const Options& o) {
  const ValoresFractal from = read_input(o.from), to = read_input(o.to);
  if (from.x1 == to.x1 && from.y1 == to.y1 && from.x2 == to.x2 && from.y2 == to.y2)
    refuse(1, o.from + " and " + o.to + " show the same view: there is nothing to zoom");
  const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  for (const auto& [path, v] : {std::make_pair(o.from, from), std::make_pair(o.to, to)})
    if (!zoom_path::resolvable(view_of(v), o.width * o.supersample, o.height * o.supersample))
      refuse(1, path + ": the view is too small for doubles at " + size +
                    ": neighbouring pixels would fall on the same number");
  mandel_set_threads(o.threads);
  const zoom_path::Path path(view_of(from), view_of(to), static_cast<int>(o.frames));

  std::unique_ptr<Sink> sink;
  if (o.output == Output::video) {
    sink = std::make_unique<VideoSink>(o);
  } else if (o.output == Output::frames) {
    sink = std::make_unique<FramesSink>(o, from);
  }

  FrameRing ring;
  Progress progress(o.last - o.first + 1);
  std::thread writer;
  if (sink)
    writer = std::thread([&] {
      std::string error;
      while (std::unique_ptr<Frame> f = ring.take_full()) {
        if (!sink->write(*f, error)) return ring.fail(error);
        ring.give_back(std::move(f));
        progress.frame_done();
      }
      if (!ring.failed(error) && !sink->finish(error)) ring.fail(error);
    });
  // The writer is joined on every way out, a refusal included.
  // On the way out of an exception the writer stops without finishing the movie.
  struct Join {
    FrameRing& ring;
    std::thread& writer;
    ~Join() {
      if (!writer.joinable()) return;
      ring.fail("stopped");
      writer.join();
    }
  } join{ring, writer};

  std::vector<uint8_t> band;
  for (long i = o.first; i <= o.last; ++i) {
    std::unique_ptr<Frame> f = ring.take_free();
    if (!f) break;
    f->index = i;
    f->view = path.at(static_cast<int>(i));
    // One turn of the rotation every 450 ms of the movie, as the animation's frames are timed.
    f->palette =
        generated_palette(from.paleta, o.rotate ? static_cast<int>(i * 20 / (9L * o.fps) % 15) : 0);
    compute(o, *f, band);
    if (sink) {
      ring.put_full(std::move(f));
    } else {
      ring.give_back(std::move(f));
      progress.frame_done();
    }
  }
  ring.close();
  if (writer.joinable()) writer.join();
  std::string error;
  if (ring.failed(error)) refuse(1, error);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    make_movie(parse_options(argc, argv));
  } catch (const Refusal& r) {
    std::fprintf(stderr, "cardiolux-movie: %s\n", r.reason.c_str());
    return r.status;
  }
  return 0;
}
