#include "batch_tool.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "retrying_calls.h"

namespace batch_tool {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void on_stop_signal(int n) {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, n);
}

bool stopping() { return g_stop_signal != 0; }

// The handlers while the work runs, the ones before them afterwards. Without SA_RESTART: a
// call waiting on a pipe returns, and gives up since the tool stops.
class StopSignalsCaught {
 public:
  StopSignalsCaught() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &before_[i]);
    retrying::give_up_when(stopping);
  }
  ~StopSignalsCaught() {
    retrying::give_up_when(nullptr);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &before_[i], nullptr);
  }

 private:
  struct sigaction before_[std::size(kStopSignals)];
};

}  // namespace

void refuse(int status, const std::string& reason) { throw Ending{status, reason}; }

void end_with_text(const std::string& text) { throw Ending{0, text}; }

int stop_signal() { return g_stop_signal; }

void stop_if_asked() {
  if (const int n = g_stop_signal) refuse(128 + n, std::string("stopped by ") + ::strsignal(n));
}

int run(const char* name, const std::function<void()>& work) {
  int status = 0;
  std::string text;
  g_stop_signal = 0;
  {
    const StopSignalsCaught caught;
    try {
      work();
    } catch (const Ending& e) {
      status = e.status;
      text = e.text;
    }
  }
  if (const int n = g_stop_signal) {
    status = 128 + n;
    text = std::string("stopped by ") + ::strsignal(n);
  }
  if (status == 0) std::fputs(text.c_str(), stdout);
  else std::fprintf(stderr, "%s: %s\n", name, text.c_str());
  return status;
}

}  // namespace batch_tool
