// The progress bar of a batch tool, with the time left: shown on a terminal only, redrawn a
// few times a second at most, so it costs nothing in a script or a pipe.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace progress {

// "[#######       ]  42%  row 1234/4800  0:12 left" for `done` of `total` units after
// `elapsed` seconds; the time left is the elapsed time per unit times the units left.
std::string line(long done, long total, const std::string& unit, double elapsed);

class Bar {
 public:
  // On `out` (the standard error by default) when that is a terminal.
  explicit Bar(long total, std::string unit, std::FILE* out = stderr);
  // A bar left unfinished (a refusal, a signal) ends its line, so that the reason that
  // follows gets a line of its own.
  ~Bar();
  Bar(const Bar&) = delete;
  Bar& operator=(const Bar&) = delete;
  void advance(long units = 1);

 private:
  using Clock = std::chrono::steady_clock;
  long total_, done_ = 0;
  std::string unit_;
  std::FILE* out_;
  bool shown_;
  Clock::time_point started_ = Clock::now(), drawn_{};
};

}  // namespace progress
