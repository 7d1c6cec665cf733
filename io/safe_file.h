// The one way the programs write a file, all or nothing. The bytes go to a fresh temporary
// file beside the destination (created exclusively under an unpredictable name, never through
// a link) and replace the destination only once they are all written, synced and closed: a
// failed or abandoned file leaves nothing behind, and the file that was there stays whole.
//
// - A destination that is a symbolic link is followed: its target is replaced, the link stays.
// - An existing file keeps its mode; a new one gets the mode the umask gives a fresh file. A
//   file the user may not write is refused, as opening it for writing would be.
// - A destination that exists and is no regular file (a device, a FIFO) is written directly,
//   never replaced; "-" is the standard output. It is opened without waiting: a FIFO that
//   nobody reads is refused at once (ENXIO); once open, writes wait for the reader as usual.
// - Every call is retried when a signal interrupts it. Once the program is stopping
//   (retrying::giving_up), a commit fails just before its rename: the file that was there stays.
// - A file that the commit syncs goes out to the disk while it is written, so that the sync
//   waits only for its last bytes.
// - A failure says which file and why ("out.png: No space left on device") and keeps the
//   cause (failure()), for callers that tell it in words of their own.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

class SafeFile {
 public:
  SafeFile() = default;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile() { abandon(); }

  bool open(const std::string& path, std::string& error);
  // Buffered bytes; false (errno the cause) once a write has failed. A failed write also
  // fails the commit.
  bool write(const void* data, size_t size);
  // The buffered bytes to the file, before the descriptor is used directly (to seek).
  bool flush();
  int descriptor() const { return fd_; }
  // "PATH: reason" for a failed write.
  std::string write_error() const;
  // Syncs, closes and renames; on failure the temporary file is removed.
  bool commit(std::string& error);
  void abandon();
  // The errno of the first call that failed since the open (the open itself, a write, the
  // commit), as its error says; 0 while none has.
  int failure() const { return failure_; }

 private:
  bool fail(std::string& error);
  bool write_out(const void* data, size_t size);

  std::string path_;         // as the caller named it, for messages
  std::string final_path_;   // where the bytes go, links followed
  std::string temp_path_;    // empty when writing directly
  int fd_ = -1;
  int failure_ = 0;
  std::vector<char> buffer_;
  size_t not_handed_ = 0;    // bytes written since the disk was last asked to take them
};

// `bytes` as the whole of the file `path`, through a SafeFile; `failure`, when given, gets the
// errno of the call that failed.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error,
                      int* failure = nullptr);

// Whether both names reach the same existing file (links followed).
bool same_file(const std::string& a, const std::string& b);

// "path: the system's reason", for the errno the failed call left (or the one given).
std::string io_error(const std::string& path, int code = errno);
