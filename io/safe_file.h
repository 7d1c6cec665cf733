// The one way the programs write a file: all or nothing. The bytes go to a fresh temporary
// file beside the destination, created exclusively, and replace the destination only once
// they are all written, synced and closed: a failed or abandoned file leaves nothing behind,
// and the file that was there stays whole until then.
#pragma once

#include <cstdio>
#include <string>

class SafeFile {
 public:
  SafeFile() = default;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile() { abandon(); }

  bool open(const std::string& path, std::string& error);
  std::FILE* file() const { return file_; }
  // Syncs, closes and renames; on failure the temporary file is removed.
  bool commit(std::string& error);
  void abandon();

 private:
  std::string path_, temp_path_;
  std::FILE* file_ = nullptr;
};

// `bytes` as the whole of the file `path`, through a SafeFile.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error);

// "path: the system's reason", for the errno the failed call left.
std::string io_error(const std::string& path);
