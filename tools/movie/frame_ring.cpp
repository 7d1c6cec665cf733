#include "frame_ring.h"

#include <utility>

#include "batch_tool.h"

namespace {

constexpr int kFramesInFlight = 3;

}  // namespace

FrameRing::FrameRing() {
  for (int i = 0; i < kFramesInFlight; ++i) free_.push_back(std::make_unique<Frame>());
}

void FrameRing::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void FrameRing::fail(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed_) error_ = error;
  failed_ = true;
  changed_.notify_all();
}

bool FrameRing::failed(std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  error = error_;
  return failed_;
}

void FrameRing::writer_ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  writer_ended_ = true;
  changed_.notify_all();
}

bool FrameRing::wait_for_writer(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return writer_ended_; });
}

std::unique_ptr<Frame> FrameRing::take(Queue& q) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return failed_ || !q.empty() || (&q == &full_ && closed_); };
  while (!changed_.wait_for(lock, kStopCheck, ready))
    if (batch_tool::stop_signal() != 0) return nullptr;
  if (failed_ || q.empty()) return nullptr;
  std::unique_ptr<Frame> f = std::move(q.front());
  q.pop_front();
  return f;
}

void FrameRing::put(Queue& q, std::unique_ptr<Frame> f) {
  std::lock_guard<std::mutex> lock(mutex_);
  q.push_back(std::move(f));
  changed_.notify_all();
}
