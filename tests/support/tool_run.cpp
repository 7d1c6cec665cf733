#include "tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#ifndef CARDIOLUX_BINARY_DIR
#define CARDIOLUX_BINARY_DIR ""
#endif
#ifndef CARDIOLUX_TOOL_EMULATOR
#define CARDIOLUX_TOOL_EMULATOR ""  // the cross build's (qemu-aarch64), before every tool it starts
#endif

std::string quoted(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped one
  // and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ToolRun run_tool(const files::TempDir& tmp, const std::string& cwd, const std::string& tool,
                 const std::string& args, const std::string& env, long address_space_kib) {
  const std::string out = tmp / "stdout.txt", err = tmp / "stderr.txt";
  const std::string emulator = CARDIOLUX_TOOL_EMULATOR;
  // An emulator reserves the guest's whole address space: there the tool runs unbounded.
  const std::string bound = address_space_kib > 0 && emulator.empty()
                                ? "ulimit -v " + std::to_string(address_space_kib) + " && "
                                : "";
  const std::string command = "cd " + quoted(cwd) + " && " + bound + (env.empty() ? "" : env + " ") +
                              (emulator.empty() ? "" : emulator + " ") +
                              quoted(std::string(CARDIOLUX_BINARY_DIR) + "/" + tool) + " " + args +
                              " >" + quoted(out) + " 2>" + quoted(err);
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = files::read(out);
  run.err = files::read(err);
  return run;
}
