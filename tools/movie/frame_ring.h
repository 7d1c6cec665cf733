// The frames of a movie on their way from the computing thread to the writing one: they go
// round, so that at most three ever exist (one computed, one waiting, one encoded).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deep_view.h"
#include "reference_orbit.h"
#include "png_writer.h"
#include "zoom_path.h"

// How often a wait between the two threads looks whether a signal stops the tool: a signal
// cannot wake a condition variable itself.
constexpr std::chrono::milliseconds kStopCheck{50};

struct Frame {
  long index = 0;
  zoom_path::View view{};  // the view in doubles, its edges rounded when it is deep
  std::shared_ptr<const deep::View> deep;  // set when the frame is drawn by perturbation
  std::shared_ptr<const deep::SharedReference> reference;  // the orbit it is drawn around then
  png_io::Palette palette{};
  std::vector<uint8_t> pixels;  // palette entries `stride` apart, or RGB rows when supersampled
  size_t stride = 0;
  bool rgb = false;
  bool kept = false;  // already in the folder, as this run would write it
};

class FrameRing {
 public:
  FrameRing();
  // A frame to fill, or null once the writer has failed or a signal stops the tool.
  std::unique_ptr<Frame> take_free() { return take(free_); }
  void put_full(std::unique_ptr<Frame> f) { put(full_, std::move(f)); }
  // The next frame to write, or null after the last one (or failed, or stopped).
  std::unique_ptr<Frame> take_full() { return take(full_); }
  void give_back(std::unique_ptr<Frame> f) { put(free_, std::move(f)); }
  // No frame comes after those put so far.
  void close();
  // The first failure is kept and told; every wait then ends.
  void fail(const std::string& error);
  bool failed(std::string& error);
  void writer_ended();
  // Whether the writer ended within `limit`.
  bool wait_for_writer(std::chrono::milliseconds limit);

 private:
  using Queue = std::deque<std::unique_ptr<Frame>>;
  std::unique_ptr<Frame> take(Queue& q);
  void put(Queue& q, std::unique_ptr<Frame> f);

  std::mutex mutex_;
  std::condition_variable changed_;
  Queue free_, full_;
  bool closed_ = false, failed_ = false, writer_ended_ = false;
  std::string error_;
};
