#include "full_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kUnavailable = 77;

// Writes a filler file until the disk takes no more.
void fill(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  static const char block[4096] = {};
  while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
  }
  while (fd >= 0 && ::write(fd, block, 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace

FullDisk on_a_full_disk(const std::string& folder, const std::function<void()>& prepare,
                        const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return FullDisk::unavailable;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(kUnavailable);
    prepare();
    fill(folder);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return FullDisk::failed;
  if (WEXITSTATUS(status) == kUnavailable) return FullDisk::unavailable;
  return WEXITSTATUS(status) == 0 ? FullDisk::passed : FullDisk::failed;
}
