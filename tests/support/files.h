// Temporary directories and whole-file reads and writes for the tests.
#pragma once

#include <filesystem>
#include <string>

namespace files {

// A fresh empty directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A fresh empty working directory for the object's lifetime (where pal/ and fra/ live).
class InTempDir {
 public:
  InTempDir() : before_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InTempDir() { std::filesystem::current_path(before_); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::filesystem::path before_;
};

std::string read(const std::filesystem::path& path);
// Creates the parent directories when missing.
void write(const std::filesystem::path& path, const std::string& bytes);

}  // namespace files
