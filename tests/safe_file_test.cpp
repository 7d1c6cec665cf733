// The one file writer: what it replaces, what it writes directly, what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "safe_file.h"
#include "unprivileged.h"

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The umask in force for the object's lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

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
  const Umask mask(027);
  ASSERT_TRUE(write(dir / "new", "one"));
  EXPECT_EQ(mode_of(dir / "new"), 0640u);
  files::write(dir / "old", "before");
  ::chmod((dir / "old").c_str(), 0604);
  ASSERT_TRUE(write(dir / "old", "after"));
  EXPECT_EQ(files::read(dir / "old"), "after");
  EXPECT_EQ(mode_of(dir / "old"), 0604u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"new", "old"})) << "no temporary file left";
}

TEST(SafeFile, ALinkIsFollowedAndStaysALink) {
  files::TempDir dir;
  fs::create_directory(dir / "real");
  files::write(dir / "real/target", "before");
  fs::create_symlink("real/target", dir / "link");
  fs::create_symlink("link", dir / "link-to-link");
  fs::create_symlink("real/not-yet", dir / "dangling");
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
  std::string received;
  std::thread reader([&] { received = files::read(fifo); });
  EXPECT_TRUE(write(fifo, "through the pipe"));
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  if (running_as_root()) {  // a private copy of /dev/null
    const std::string node = dir / "null";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_TRUE(write(node, "gone"));
    EXPECT_TRUE(fs::is_character_file(node));
  }
  EXPECT_FALSE(write(dir.path(), "a folder is no file"));
}

TEST(SafeFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  files::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir / "read-only";
  files::write(path, "kept");
  ::chmod(path.c_str(), 0444);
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
  EXPECT_EQ(names_in(dir.path()).size(), 5u);
}

}  // namespace
