/*
 * Forks only when root, and brings the child's verdict back as its exit status, 0 for true.
 */
#include "unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

bool running_as_root() { return geteuid() == 0; }

bool as_unprivileged(const std::function<bool()>& check) {
  if (!running_as_root()) return check();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The group goes first: once the user is dropped, setgid would be refused.
    const bool dropped = setgid(kNobody) == 0 && setuid(kNobody) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
