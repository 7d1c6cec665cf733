// The movie maker's command line: its usage, its options and their refusals.
#pragma once

#include <string>
#include <vector>

#include "pieces.h"
#include "video_writer.h"

enum class Output { video, frames, none };

struct Options {
  std::string from, to, out;
  Output output = Output::none;
  VideoWriter::Container container = VideoWriter::Container::mp4;
  int width = 640, height = 480, style = 1, supersample = 1, fps = 30, threads = 0;
  std::string preset = VideoWriter::kDefaultPreset;
  bool preset_given = false;
  double seconds = 10;
  bool seconds_given = false, rotate = false, compute_only = false, deep = false, resume = false;
  bool stretch = false;
  long frames = 0;           // the whole movie's
  long first = 0, last = 0;  // the frames this run renders
  pieces::Piece piece;
  bool join = false;
  std::vector<std::string> joined;
};


// "frame-NNNNNN.png", the name of frame N in a folder of frames.
std::string frame_name(long frame);

// The options of a command line, or the tool ends with the bad-option status (--help with
// the usage).
Options parse_options(int argc, char** argv);
