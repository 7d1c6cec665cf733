// The one way the programs write a file, all or nothing. The bytes go to a fresh temporary
// file beside the destination (created exclusively under an unpredictable name, never through
// a link) and replace the destination only once they are all written, synced and closed: a
// failed or abandoned file leaves nothing behind, and the file that was there stays whole.
//
// - A destination that is a symbolic link is followed: its target is replaced, the link stays.
// - An existing file keeps its mode; a new one gets the mode the umask gives a fresh file. A
//   file the user may not write is refused, as opening it for writing would be.
// - A destination that exists and is no regular file (a device, a FIFO) is written directly,
//   never replaced; "-" is the standard output.
#pragma once

#include <sys/types.h>

#include <cerrno>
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
  // The errno of the call that made the last open or commit fail, as its error says.
  int failure() const { return failure_; }

 private:
  bool fail(const std::string& path, std::string& error);  // for the errno the failed call left

  std::string path_;         // as the caller named it, for messages
  std::string final_path_;   // where the bytes go, links followed
  std::string temp_path_;    // empty when writing directly
  std::FILE* file_ = nullptr;
  int failure_ = 0;
};

// `bytes` as the whole of the file `path`, through a SafeFile.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error);

// Whether both names reach the same existing file (links followed).
bool same_file(const std::string& a, const std::string& b);

// "path: the system's reason", for the errno the failed call left (or the one given).
std::string io_error(const std::string& path, int code = errno);
