// The system calls of every file path, retried when a signal interrupts them (EINTR), so that
// a signal handler of a program (a tool's stop on Ctrl+C, a window system's) never turns into
// a failed read or write.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace retrying {

// A program that stops on a signal names here what tells it to: a call such a signal
// interrupted then fails with EINTR instead of waiting on (a write to a pipe nobody drains).
void give_up_when(bool (*stopping)());
bool giving_up();

// `call()` again for as long as it fails with EINTR, unless the program is stopping.
template <class Call>
auto again(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR) || giving_up()) return result;
  }
}

int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buffer, size_t size);
// Every byte, however many calls it takes; false with errno on failure.
bool write_all(int fd, const void* data, size_t size);
int fsync(int fd);
int rename(const char* from, const char* to);
// Linux closes the descriptor even when close reports EINTR, so that is no failure and is
// never retried (a retry could close a descriptor another thread just opened).
int close(int fd);

}  // namespace retrying
