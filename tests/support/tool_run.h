// Runs one of the built command-line tools as a user would, from a shell.
#pragma once

#include <string>

#include "files.h"

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Quotes a word for the shell.
std::string quoted(const std::string& s);

// Runs build/`tool` from `cwd` with the given (already quoted) arguments, and `env` (already
// quoted NAME=VALUE words) in its environment; its output goes through files in `tmp`. With
// `address_space_kib`, the tool alone runs with that much address space at most.
ToolRun run_tool(const files::TempDir& tmp, const std::string& cwd, const std::string& tool,
                 const std::string& args, const std::string& env = "", long address_space_kib = 0);
