// A file written beside its final name and renamed over it only once everything is written,
// synced and closed: an abandoned or failed file leaves nothing behind.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { abandon(); }

  bool open(const std::string& path, std::string& error);
  std::FILE* file() const { return file_; }
  // Syncs, closes and renames; on failure the temporary file is removed.
  bool commit(std::string& error);
  void abandon();

 private:
  std::string path_, temp_path_;
  std::FILE* file_ = nullptr;
};
