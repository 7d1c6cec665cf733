#include "batch_tool.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "retrying_calls.h"

namespace batch_tool {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How often the work's thread is interrupted once a signal stops the tool, until it ends.
constexpr std::chrono::milliseconds kNudge{50};

std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
std::atomic<int> g_wake_fd{-1};  // the writing end of the pipe that wakes the nudger

extern "C" void on_stop_signal(int n) {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, n);
  const int saved = errno;
  const char byte = 1;
  const int wake = g_wake_fd;
  if (wake >= 0 && ::write(wake, &byte, 1) < 0) {
  }
  errno = saved;
}

bool stopping() { return g_stop_signal != 0; }

// While the work runs, the stopping signals are caught (without SA_RESTART: a call waiting on
// a pipe returns and, since the tool stops, gives up), and a thread of its own keeps
// interrupting the work's thread once one came: a signal that arrived just before a call
// began to wait would otherwise leave it waiting.
class StopSignalsCaught {
 public:
  StopSignalsCaught() : work_(::pthread_self()) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      wake_read_ = fds[0];
      g_wake_fd = fds[1];
      nudger_ = std::thread([this] { nudge(); });
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &before_[i]);
    retrying::give_up_when(stopping);
  }
  // The nudger ends first: a signal it sent after the handlers went back could end the program.
  ~StopSignalsCaught() {
    if (nudger_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
      }
      ended_changed_.notify_all();
      const int wake = g_wake_fd.exchange(-1);
      retrying::close(wake);  // the nudger's read ends
      nudger_.join();
      retrying::close(wake_read_);
    }
    retrying::give_up_when(nullptr);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &before_[i], nullptr);
  }

 private:
  void nudge() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the signals go to the work's threads
    char byte;
    if (retrying::read(wake_read_, &byte, 1) != 1) return;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_changed_.wait_for(lock, kNudge, [this] { return ended_; }))
      ::pthread_kill(work_, g_stop_signal);
  }

  pthread_t work_;
  int wake_read_ = -1;
  std::thread nudger_;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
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
  bool ended_early = false;
  g_stop_signal = 0;
  {
    const StopSignalsCaught caught;
    try {
      work();
    } catch (const Ending& e) {
      status = e.status;
      text = e.text;
      ended_early = e.status != 0;
    }
  }
  if (const int n = g_stop_signal; n && ended_early) {
    status = 128 + n;
    text = std::string("stopped by ") + ::strsignal(n);
  }
  if (status == 0) std::fputs(text.c_str(), stdout);
  else std::fprintf(stderr, "%s: %s\n", name, text.c_str());
  return status;
}

}  // namespace batch_tool
