// Preloaded into a tool by the tests (LD_PRELOAD), to stop it on an event of its own instead
// of at a moment a timer guesses: the tool sends itself SIGTERM
// - when it syncs the temporary file of the output named by CARDIOLUX_TEST_SIGNAL_AT_SYNC
//   (the safe writer's ".NAME.tmp-..."), the last step before that output is committed;
// - just after it renames a file onto the output named by CARDIOLUX_TEST_SIGNAL_AFTER_RENAME,
//   once the output is committed.
// Each fires once.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> g_synced{false}, g_renamed{false};

std::string name_of(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  const char* wanted = std::getenv("CARDIOLUX_TEST_SIGNAL_AT_SYNC");
  if (wanted && !g_synced && name_of(fd).rfind("." + std::string(wanted) + ".tmp-", 0) == 0 && !g_synced.exchange(true))
    ::raise(SIGTERM);
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  const char* wanted = std::getenv("CARDIOLUX_TEST_SIGNAL_AFTER_RENAME");
  const char* slash = std::strrchr(to, '/');
  if (result == 0 && wanted && std::strcmp(slash ? slash + 1 : to, wanted) == 0 && !g_renamed.exchange(true))
    ::raise(SIGTERM);
  return result;
}
