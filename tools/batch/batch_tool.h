// How a batch tool ends early: a refusal carries the exit status and a one-line reason up to
// the tool's main, unwinding through the writers, whose destructors remove what was not
// finished; --help ends the same way with its text. SIGINT, SIGTERM and SIGHUP end it the same
// way at the next band or frame, with the status 128 + the signal's number.
#pragma once

#include <functional>
#include <string>

namespace batch_tool {

// Exit statuses: the work failed (an input that cannot be read or is refused, an output
// that cannot be written), or the command line is wrong.
constexpr int kFailed = 1;
constexpr int kBadOption = 2;

struct Ending {
  int status;        // 0: `text` is printed as it stands on the standard output
  std::string text;  // else the reason, printed as "NAME: reason" on the standard error
};

[[noreturn]] void refuse(int status, const std::string& reason);
[[noreturn]] void end_with_text(const std::string& text);

// The signal that asked the tool to stop, 0 while none has.
int stop_signal();
// Ends the tool once a signal asked it to stop; the work calls it between bands and frames.
void stop_if_asked();

// Runs the tool's work and returns its exit status: 0 when it ran to its end, else the
// status it ended with, 128 + N when it ended early after signal N asked it to stop. Every
// output is committed only while no such signal has come (the writers look just before each
// rename), so a stopped run leaves the earlier outputs as they were; a signal that comes
// after the last commit lets the run end as it would have. The stopping signals are caught
// while the work runs.
int run(const char* name, const std::function<void()>& work);

}  // namespace batch_tool
