#include "movie_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "batch_tool.h"
#include "safe_file.h"
#include "tool_options.h"

namespace {

using batch_tool::kBadOption;
using batch_tool::refuse;

constexpr tool_options::Size kMinSize{16, 12}, kMaxSize{7680, 4320};
constexpr long kMaxFrames = 1000000;  // frame-999999.png is the last six-digit name
constexpr int kMaxFps = 240;

const char* kUsage =
    "usage: cardiolux-movie FROM TO -o OUT [--seconds S | --frames N] [--fps F] [--size WxH]\n"
    "                       [--style 0|1] [--rotate] [--piece I/K | --range A-B]\n"
    "                       [--supersample N] [--threads T] [--preset P] [--compute-only]\n"
    "                       [--deep] [--resume] [--stretch]\n"
    "       cardiolux-movie --join -o OUT PIECE...\n"
    "  FROM, TO   fractal slot files (fra/7.fra) or PNGs saved with Print Screen: the first\n"
    "             and the last frame\n"
    "  -o         OUT.mp4 (H.264), OUT.mkv (H.264 in Matroska), OUT.webm (VP9), OUT.ts (H.264\n"
    "             in MPEG-TS; - for the standard output), or DIR/ for DIR/frame-000000.png, ...\n"
    "  --seconds  the movie's length (default 10); --frames: its frame count, 2 to 1000000\n"
    "  --fps      frames per second, 1 to 240 (default 30)\n"
    "  --size     16x12 up to 7680x4320 (default 640x480; even sides for a video); a shape\n"
    "             other than 4:3 shows each view's centre with square pixels, the views\n"
    "             widened on their shorter sides\n"
    "  --stretch  stretch the views to the size instead\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --rotate   turn FROM's palette by one entry every 450 ms, as the palette animation does\n"
    "  --piece    only piece I of K of the movie (frames split by their estimated cost),\n"
    "             labelled with the movie and its place in it: for many machines, then --join\n"
    "  --range    only frames A to B (counted from 0), unlabelled\n"
    "  --join     the movie from all the pieces of one movie, given in any order, their\n"
    "             frames copied without encoding\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "  --threads  computing threads (default one per processor)\n"
    "  --preset   H.264's speed: ultrafast, superfast, veryfast (default), faster, fast or\n"
    "             medium; the slower, the smaller the file for the same quality\n"
    "  --compute-only  compute the frames and write nothing (to time the renderer)\n"
    "  --deep     read both views in high precision (the default for a file whose edges' lines\n"
    "             are longer than the explorer reads): frames are drawn in doubles while they\n"
    "             tell the pixels apart and by perturbation after\n"
    "  --resume   with -o DIR/: keep the frames already there that this command would\n"
    "             write (a run stopped half-way), draw the others\n"
    "examples:\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o zoom.mp4 --size 1280x720\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o part-1.mp4 --size 1280x720 --piece 1/4\n"
    "  cardiolux-movie --join -o zoom.mp4 part-*.mp4\n"
    "  cardiolux-movie fra/1.fra fra/2.fra -o frames/ --frames 120\n";

bool parse_seconds(const std::string& text, double& out) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && out > 0 && out <= 1e7;
}

}  // namespace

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
      if (range.empty()) refuse(kBadOption, "bad range '': A-B, frames counted from 0");
    } else if (arg == "--preset") {
      o.preset = args.value();
      o.preset_given = true;
      if (!VideoWriter::preset_known(o.preset))
        refuse(kBadOption, "bad preset '" + o.preset + "': " + VideoWriter::preset_names());
    } else if (arg == "--piece") {
      o.piece = pieces::piece_value(args.value(), kMaxFrames);
    } else if (arg == "--join") {
      o.join = true;
    } else if (arg == "--rotate") {
      o.rotate = true;
    } else if (arg == "--deep") {
      o.deep = true;
    } else if (arg == "--stretch") {
      o.stretch = true;
    } else if (arg == "--compute-only") {
      o.compute_only = true;
    } else if (arg == "--resume") {
      o.resume = true;
    } else if (args.is_option()) {
      args.refuse_unknown();
    } else {
      inputs.push_back(arg);
    }
  }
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
    if (!(frames >= 1.5 && frames < kMaxFrames + 0.5))
      refuse(kBadOption, "a length of " + seconds_text + " s at " + std::to_string(o.fps) +
                    " fps is not 2 to 1000000 frames");
    o.frames = std::lround(frames);
  }
  o.first = 0;
  o.last = o.frames - 1;
  if (o.piece.count && !range.empty()) refuse(kBadOption, "give --piece or --range, not both");
  if (o.piece.count > o.frames)
    refuse(kBadOption, "a movie of " + std::to_string(o.frames) + " frames has at most " +
                           std::to_string(o.frames) + " pieces");
  if (o.piece.count && o.compute_only) refuse(kBadOption, "--piece writes a piece: no --compute-only with it");
  if (!range.empty()) {
    const auto dash = range.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos || !tool_options::parse_count(range.substr(0, dash), 0, kMaxFrames, a) ||
        !tool_options::parse_count(range.substr(dash + 1), 0, kMaxFrames, b) || a > b || b >= o.frames)
      refuse(kBadOption, "bad range '" + range + "': A-B with A <= B < " + std::to_string(o.frames) +
                    ", frames counted from 0");
    o.first = a;
    o.last = b;
  }

  // The preset is the H.264 encoder's: refused where no H.264 is written.
  const auto no_preset = [&] {
    if (o.preset_given) refuse(kBadOption, "--preset is H.264's: for .mp4, .mkv and .ts");
  };
  if (o.compute_only) {
    if (!o.out.empty()) refuse(kBadOption, "--compute-only writes nothing: no -o with it");
    if (o.resume) refuse(kBadOption, "--resume continues a folder of frames: -o DIR/");
    no_preset();
    return o;
  }
  if (o.out.empty()) refuse(kBadOption, "no output: -o OUT.mp4, OUT.mkv, OUT.webm, OUT.ts or DIR/ (see --help)");
  if (o.resume && o.out.back() != '/') refuse(kBadOption, "--resume continues a folder of frames: -o DIR/");
  if (o.out.back() == '/') {
    o.output = Output::frames;
    no_preset();
    // A frame must not replace an input: only one with a frame's name can.
    for (const std::string& input : {o.from, o.to}) {
      const std::string name = std::filesystem::path(input).filename().string();
      long frame = -1;
      if (name.size() == 16 && name.compare(0, 6, "frame-") == 0 &&
          tool_options::parse_count(name.substr(6, 6), 0, kMaxFrames - 1, frame) && name == frame_name(frame) &&
          frame >= o.first && frame <= o.last && same_file(o.out + name, input))
        refuse(kBadOption, "output " + o.out + name + " is an input");
    }
    return o;
  }
  o.output = Output::video;
  if (!VideoWriter::container_of(o.out, o.container))
    refuse(kBadOption, "cannot tell the format of '" + o.out + "': .mp4, .mkv, .webm, .ts or DIR/");
  if (o.container == VideoWriter::Container::webm) no_preset();
  if (!VideoWriter::encoder_for(o.container))
    refuse(kBadOption, o.out + ": this FFmpeg has no encoder for it");
  if (o.width % 2 || o.height % 2)
    refuse(kBadOption, "bad size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                  ": a video needs even sides");
  tool_options::refuse_if_input(o.out, {o.from, o.to});
  return o;
}
