// The one file writer: what it replaces, what it writes directly, what it refuses and how it
// tells why; the calls under it and under the readers, retried when a signal interrupts them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "safe_file.h"
#include "texto_dos.h"
#include "unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Follows links, strips the file type and keeps the permission bits. A failed stat gives 0, which
// matches none of the modes expected below.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sorted because the iterator gives no fixed order. Hidden names are listed too, so a leftover
// temporary file shows up in a comparison.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The umask in force for the object's lifetime.
class Umask {
 public:
  // The umask belongs to the whole process and umask() returns the old one while setting the new,
  // so it is kept here and put back by the destructor.
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

// For writes expected to succeed: the result goes back to the caller to assert, and a failure also
// has its message checked for the path.
bool write(const std::string& path, const std::string& bytes) {
  std::string error;
  const bool ok = write_whole_file(path, bytes, error);
  if (!ok) {
    EXPECT_NE(error.find(path), std::string::npos) << "the message names the file: " << error;
  }
  return ok;
}

TEST(SafeFile, ANewFileGetsTheUmasksModeAnOldOneKeepsItsOwn) {
  files::TempDir dir;
  // With 027, a file asked for as 0666 comes out as 0640: the group loses writing and the others
  // lose everything.
  const Umask mask(027);
  ASSERT_TRUE(write(dir / "new", "one"));
  EXPECT_EQ(mode_of(dir / "new"), 0640u);
  files::write(dir / "old", "before");
  ::chmod((dir / "old").c_str(), 0604);
  // The old file has 0604, a mode this umask would not give a new one, so a replacement that
  // forgot to copy the mode would show.
  ASSERT_TRUE(write(dir / "old", "after"));
  EXPECT_EQ(files::read(dir / "old"), "after");
  EXPECT_EQ(mode_of(dir / "old"), 0604u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"new", "old"})) << "no temporary file left";
}

TEST(SafeFile, ALinkIsFollowedAndStaysALink) {
  files::TempDir dir;
  fs::create_directory(dir / "real");
  files::write(dir / "real/target", "before");
  // A relative target is resolved from the folder of the link, not from the working directory of
  // the test.
  fs::create_symlink("real/target", dir / "link");
  fs::create_symlink("link", dir / "link-to-link");
  fs::create_symlink("real/not-yet", dir / "dangling");
  // Two links are followed here to reach real/target. The next write goes through a link whose
  // target does not exist yet and has to create it there.
  ASSERT_TRUE(write(dir / "link-to-link", "after"));
  ASSERT_TRUE(write(dir / "dangling", "created"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-link"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(files::read(dir / "real/target"), "after");
  EXPECT_EQ(files::read(dir / "real/not-yet"), "created");
  EXPECT_EQ(names_in(dir / "real"), (std::vector<std::string>{"not-yet", "target"}));
}

TEST(SafeFile, ADeviceOrAFifoIsWrittenDirectlyAndNeverReplaced) {
  files::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // The reader is there before the writer comes, so the bytes wait in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write(fifo, "through the pipe"));
  // Zeroed and larger than the 16 bytes expected, so the text is terminated when it is turned into
  // a string.
  char received[64] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 16);
  ::close(reader);
  EXPECT_EQ(std::string(received), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  if (running_as_root()) {  // a private copy of /dev/null
    const std::string node = dir / "null";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_TRUE(write(node, "gone"));
    EXPECT_TRUE(fs::is_character_file(node));
  }
}

TEST(SafeFile, AFailureNamesTheFileAndTheCauseAtOnceAndLeavesNothing) {
  struct Case {
    const char* what;
    const char* name;  // in the test's folder
    void (*prepare)(const files::TempDir&);
    int cause;
    const char* message;  // after "NAME: "
  };
  // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader, and it has a
  // message of its own; the other messages are the system's texts. The link to /dev/full fails at
  // the write, after a successful open.
  const Case cases[] = {
      {"a FIFO nobody reads", "fifo", [](const files::TempDir& d) { ::mkfifo((d / "fifo").c_str(), 0666); },
       ENXIO, "nobody reads this FIFO"},
      {"a full disk", "full", [](const files::TempDir& d) { fs::create_symlink("/dev/full", d / "full"); },
       ENOSPC, "No space left on device"},
      {"a file in the way of a folder", "file/out", [](const files::TempDir& d) { files::write(d / "file", ""); },
       ENOTDIR, "Not a directory"},
      {"a folder", "folder", [](const files::TempDir& d) { fs::create_directory(d / "folder"); },
       EISDIR, "Is a directory"},
      {"a missing folder", "missing/out", [](const files::TempDir&) {}, ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::TempDir dir;
    c.prepare(dir);
    // Listed after prepare, so what the case itself set up counts as present and just a leftover
    // of the writer makes a difference.
    const std::vector<std::string> before = names_in(dir.path());
    const std::string path = dir / c.name;
    std::string error;
    int failure = 0;
    EXPECT_FALSE(write_whole_file(path, std::string(100000, 'x'), error, &failure));
    EXPECT_EQ(failure, c.cause) << "kept for callers that tell it in their own words";
    // Compared as a whole, so the message must name the path the caller gave and not a temporary
    // file.
    EXPECT_EQ(error, path + ": " + c.message);
    EXPECT_EQ(names_in(dir.path()), before) << "no temporary file left";
  }
  files::TempDir dir;
  ::mkfifo((dir / "fifo").c_str(), 0666);
  std::string error;
  write_whole_file(dir / "fifo", "x", error);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo")) << "the FIFO stays one";
}

// What a thread of this process waits in: the number of the system call, or -1 when running.
long waiting_in(pid_t thread) {
  // The kernel puts the call's number first on this line, or the word "running". A failed
  // extraction stores 0, which is SYS_read on x86-64, so the stream's state decides and not the
  // number.
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

std::atomic<int> g_interruptions{0};
extern "C" void count_interruption(int) { ++g_interruptions; }

// A signal handler without SA_RESTART, as a tool that stops on Ctrl+C installs, for the
// object's lifetime.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    // The braces zero sa_flags, so SA_RESTART is off and a waiting read or write returns EINTR
    // instead of being resumed by the kernel.
    struct sigaction action {};
    action.sa_handler = count_interruption;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &before_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &before_, nullptr); }

 private:
  struct sigaction before_;
};

TEST(SafeFile, AWriteOrAReadASignalInterruptsIsRetried) {
  struct Case {
    const char* what;
    long call;  // the system call it waits in
    bool read;  // TextoDos reading, else the safe writer writing
  };
  const Case cases[] = {{"a write to a full pipe", SYS_write, false},
                        {"a read from an empty pipe", SYS_read, true}};
  // Installed before any signal is sent, since the default action of SIGUSR1 would end the test
  // process.
  const InterruptingSignal signal;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader has to be open first: a non-blocking open for writing fails on a FIFO that has
    // none.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_TRUE(reader >= 0 && writer >= 0);
    size_t filled = 0;
    if (!c.read) {  // the pipe full, so the next write waits
      const std::string block(4096, 'f');
      // Writes until the pipe refuses a block. filled then tells how many bytes must come out
      // ahead of "tail", and closing this writer lets the drain below meet the end of the data.
      for (ssize_t n; (n = ::write(writer, block.data(), block.size())) > 0;) filled += n;
      ::close(writer);
    }
    std::atomic<pid_t> thread{0};
    bool ok = false;
    int got = 0;
    std::thread call([&] {
      // The kernel's thread id, which names the folder under /proc; 0 means the thread has not got
      // here yet.
      thread = static_cast<pid_t>(::syscall(SYS_gettid));
      if (c.read) {
        ::fcntl(reader, F_SETFL, 0);
        // Reads from a duplicate, so closing reader at the end does not depend on what TextoDos
        // does with its own descriptor. The duplicate shares the blocking mode just set.
        TextoDos text(::dup(reader));
        got = text.siguiente();
        ok = !text.fallo();
      } else {
        std::string error;
        ok = write_whole_file(fifo, "tail", error);
      }
    });
    while (thread == 0 || waiting_in(thread) != c.call) std::this_thread::yield();
    // Taken before the signal is sent, and compared instead of 0 because the counter carries over
    // from the first case.
    const int before = g_interruptions;
    ::pthread_kill(call.native_handle(), SIGUSR1);
    while (g_interruptions == before) std::this_thread::yield();
    std::string drained;
    if (c.read) {
      // Sent after the handler has run, so the read was interrupted while it still had nothing to
      // return.
      ASSERT_EQ(::write(writer, "A", 1), 1);
      ::close(writer);
    } else {
      ::fcntl(reader, F_SETFL, 0);
      char buffer[4096];
      // Ends at the end of the data, once the writing thread has closed its side; reader was made
      // blocking so an empty pipe waits instead of failing.
      for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
    }
    call.join();
    ::close(reader);
    EXPECT_TRUE(ok) << "the interrupted call was retried";
    if (c.read) EXPECT_EQ(got, 'A');
    else EXPECT_EQ(drained, std::string(filled, 'f') + "tail");
  }
}

TEST(SafeFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  files::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir / "read-only";
  files::write(path, "kept");
  ::chmod(path.c_str(), 0444);
  // Root passes over permission bits, so the write is tried without privileges. The folder is open
  // to everyone, which leaves the file's own mode as the reason to refuse.
  EXPECT_TRUE(as_unprivileged([&] {
    std::string error;
    return !write_whole_file(path, "lost", error) && files::read(path) == "kept";
  }));
  EXPECT_EQ(files::read(path), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"read-only"}));
}

TEST(SafeFile, APlantedTemporaryNameChangesNothing) {
  // The names a predictable writer would use, each a link to a file that must stay.
  files::TempDir dir;
  files::write(dir / "victim", "untouched");
  for (const char* planted : {"out.png.part", ".out.png.tmp", "out.png.tmp0"})
    fs::create_symlink(dir / "victim", dir / planted);
  ASSERT_TRUE(write(dir / "out.png", "picture"));
  EXPECT_EQ(files::read(dir / "victim"), "untouched");
  EXPECT_EQ(files::read(dir / "out.png"), "picture");
  // The victim, the three links and out.png make five; a leftover temporary file would be a sixth.
  EXPECT_EQ(names_in(dir.path()).size(), 5u);
}

}  // namespace
