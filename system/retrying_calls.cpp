#include "retrying_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace retrying {
namespace {

std::atomic<bool (*)()> g_stopping{nullptr};

}  // namespace

void give_up_when(bool (*stopping)()) { g_stopping = stopping; }

bool giving_up() {
  bool (*stopping)() = g_stopping;
  return stopping && stopping();
}

int open(const char* path, int flags, mode_t mode) {
  return again([&] { return ::open(path, flags, mode); });
}

ssize_t read(int fd, void* buffer, size_t size) {
  return again([&] { return ::read(fd, buffer, size); });
}

bool write_all(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = again([&] { return ::write(fd, bytes, size); });
    if (n < 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int fsync(int fd) {
  return again([&] { return ::fsync(fd); });
}

int rename(const char* from, const char* to) {
  return again([&] { return std::rename(from, to); });
}

int close(int fd) {
  const int result = ::close(fd);
  return result != 0 && errno == EINTR ? 0 : result;
}

}  // namespace retrying
