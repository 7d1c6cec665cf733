#include "running_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef CARDIOLUX_BINARY_DIR
#define CARDIOLUX_BINARY_DIR ""
#endif
#ifndef CARDIOLUX_TOOL_EMULATOR
#define CARDIOLUX_TOOL_EMULATOR ""  // the cross build's (qemu-aarch64), before every tool it starts
#endif

RunningTool::RunningTool(const std::string& folder, const std::string& cwd, const std::string& tool,
                         const std::vector<std::string>& args, const std::string& log) {
  watch_ = ::inotify_init1(IN_CLOEXEC);
  if (watch_ < 0 || ::inotify_add_watch(watch_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) return;
  const std::string program = std::string(CARDIOLUX_BINARY_DIR) + "/" + tool, emulator = CARDIOLUX_TOOL_EMULATOR;
  std::vector<char*> argv;
  if (!emulator.empty()) argv.push_back(const_cast<char*>(emulator.c_str()));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

RunningTool::~RunningTool() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (watch_ >= 0) ::close(watch_);
}

bool RunningTool::wait_for_name(const std::function<bool(const std::string&)>& wanted) {
  if (watch_ < 0 || pid_ <= 0) return false;
  alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
  for (;;) {
    // The poll's limit only lets the loop see a tool that ended without the name.
    pollfd p{watch_, POLLIN, 0};
    if (::poll(&p, 1, 200) == 0) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      continue;
    }
    const ssize_t n = ::read(watch_, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && wanted(event->name)) return true;
      at += sizeof(inotify_event) + event->len;
    }
  }
}

bool RunningTool::wait_until(const std::function<bool()>& ready) {
  while (pid_ > 0) {
    if (ready()) return true;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    ::sched_yield();
  }
  return false;
}

bool RunningTool::waits_in(long number) const {
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "syscall");
    long waiting = -1;
    if (in >> waiting && waiting == number) return true;
  }
  return false;
}

void RunningTool::send(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int RunningTool::wait() {
  if (pid_ > 0) ::waitpid(pid_, &status_, 0);
  pid_ = -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}
