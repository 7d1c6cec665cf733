// A built command-line tool running beside the test, to be stopped on an event of its own:
// a file it creates in a folder that is watched from before it starts.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class RunningTool {
 public:
  // Watches `folder` (which must exist), then starts build/`tool` with `args` in `cwd`, its
  // standard output and error going to `log`.
  RunningTool(const std::string& folder, const std::string& cwd, const std::string& tool,
              const std::vector<std::string>& args, const std::string& log);
  ~RunningTool();  // kills and reaps the tool when the test did not
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  // Waits until a name `wanted` accepts appears in the folder (created or renamed into it);
  // false when the tool ended first.
  bool wait_for_name(const std::function<bool(const std::string&)>& wanted);
  // Waits until `ready()` holds, looking at it again and again; false when the tool ended
  // first.
  bool wait_until(const std::function<bool()>& ready);
  // Whether one of the tool's threads waits in the system call `number` (SYS_write, ...).
  bool waits_in(long number) const;
  void send(int signal);
  // The exit status, or -1 when it did not exit (a signal killed it).
  int wait();

 private:
  int watch_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;  // as waitpid gave it
};
