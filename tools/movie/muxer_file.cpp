#include "muxer_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// FFmpeg 7 made the written bytes const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using IoBytes = const uint8_t*;
#else
using IoBytes = uint8_t*;
#endif

constexpr int kIoBuffer = 1 << 16;

int write_bytes(void* opaque, IoBytes bytes, int size) {
  SafeFile* file = static_cast<SafeFile*>(opaque);
  if (file->write(bytes, static_cast<size_t>(size))) return size;
  return AVERROR(file->failure());
}

// The MP4 muxer goes back to fill in sizes once it knows them.
int64_t seek_bytes(void* opaque, int64_t offset, int whence) {
  SafeFile* file = static_cast<SafeFile*>(opaque);
  if (!file->flush()) return AVERROR(file->failure());
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    if (::fstat(file->descriptor(), &st) != 0) return AVERROR(errno);
    return st.st_size;
  }
  const off_t at = ::lseek(file->descriptor(), offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

std::string av_reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(code, text, sizeof text);
  return text;
}

bool MuxerFile::open(const std::string& path, AVFormatContext* format, std::string& error) {
  path_ = path;
  if (!file_.open(path, error)) return false;
  seekable_ = ::lseek(file_.descriptor(), 0, SEEK_CUR) >= 0;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (buffer)
    io_ = avio_alloc_context(buffer, kIoBuffer, 1, &file_, nullptr, write_bytes,
                             seekable_ ? seek_bytes : nullptr);
  if (!io_) {
    av_free(buffer);
    error = path + ": out of memory";
    abandon();
    return false;
  }
  format->pb = io_;
  return true;
}

bool MuxerFile::commit(std::string& error) {
  avio_flush(io_);
  if (io_->error < 0) {
    error = path_ + ": cannot write: " + av_reason(io_->error);
    abandon();
    return false;
  }
  const bool ok = file_.commit(error);
  abandon();
  return ok;
}

void MuxerFile::abandon() {
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
  file_.abandon();
}
