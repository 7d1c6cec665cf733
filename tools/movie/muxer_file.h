// Where FFmpeg's muxers write: a SafeFile behind an I/O context of our own, so that a movie
// appears only once it is whole and a failed or abandoned one leaves nothing.
#pragma once

#include <string>

#include "safe_file.h"

struct AVFormatContext;
struct AVIOContext;

class MuxerFile {
 public:
  MuxerFile() = default;
  MuxerFile(const MuxerFile&) = delete;
  MuxerFile& operator=(const MuxerFile&) = delete;
  ~MuxerFile() { abandon(); }

  // Opens `path` and makes it `format`'s output.
  bool open(const std::string& path, AVFormatContext* format, std::string& error);
  // Whether the muxer may go back into the file (not a pipe).
  bool seekable() const { return seekable_; }
  // After the trailer: flushes, syncs and renames.
  bool commit(std::string& error);
  void abandon();

 private:
  std::string path_;
  SafeFile file_;
  AVIOContext* io_ = nullptr;
  bool seekable_ = false;
};

// FFmpeg's reason for an error code.
std::string av_reason(int code);
