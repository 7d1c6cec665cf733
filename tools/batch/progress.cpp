#include "progress.h"

#include <unistd.h>

#include <cmath>

namespace progress {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::string clock_text(long seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

std::string line(long done, long total, const std::string& unit, double elapsed) {
  const double share = total > 0 ? static_cast<double>(done) / total : 1;
  const int bar = static_cast<int>(kBarWidth * share);
  const long left = done > 0 ? std::lround(elapsed / done * (total - done)) : 0;
  char text[160];
  std::snprintf(text, sizeof text, "[%s%*s] %3d%%  %s %ld/%ld  %s left", std::string(bar, '#').c_str(),
                kBarWidth - bar, "", static_cast<int>(100 * share), unit.c_str(), done, total,
                done > 0 ? clock_text(left).c_str() : "?");
  return text;
}

Bar::Bar(long total, std::string unit, std::FILE* out)
    : total_(total), unit_(std::move(unit)), out_(out), shown_(::isatty(::fileno(out))) {}

Bar::~Bar() {
  if (shown_ && drawn_ != Clock::time_point{} && done_ < total_) std::fputc('\n', out_);
}

void Bar::advance(long units) {
  done_ += units;
  if (!shown_) return;
  const auto now = Clock::now();
  if (done_ < total_ && now - drawn_ < kRedrawInterval) return;
  drawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  // Trailing blanks cover what a longer line before left.
  std::fprintf(out_, "\r%s  ", line(done_, total_, unit_, elapsed).c_str());
  if (done_ >= total_) std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace progress
