#include "batch_tool.h"

#include <cstdio>

namespace batch_tool {

void refuse(int status, const std::string& reason) { throw Ending{status, reason}; }

void end_with_text(const std::string& text) { throw Ending{0, text}; }

int run(const char* name, const std::function<void()>& work) {
  try {
    work();
  } catch (const Ending& e) {
    if (e.status == 0) std::fputs(e.text.c_str(), stdout);
    else std::fprintf(stderr, "%s: %s\n", name, e.text.c_str());
    return e.status;
  }
  return 0;
}

}  // namespace batch_tool
