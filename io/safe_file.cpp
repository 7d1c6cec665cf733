#include "safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh file beside `path`, with the mode a plain create would give it; never an existing
// file or link.
int create_temporary(const std::string& path, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; some file systems cannot sync a folder, which is no failure.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string io_error(const std::string& path) { return path + ": " + std::strerror(errno); }

bool SafeFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  const int fd = create_temporary(path, temp_path_);
  if (fd < 0) {
    error = io_error(path);
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    error = io_error(path);
    ::close(fd);
    ::unlink(temp_path_.c_str());
  }
  return file_ != nullptr;
}

bool SafeFile::commit(std::string& error) {
  const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed || std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    error = io_error(path_);
    ::unlink(temp_path_.c_str());
    return false;
  }
  sync_folder(folder_of(path_));
  return true;
}

void SafeFile::abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_path_.c_str());
}

bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error) {
  SafeFile file;
  if (!file.open(path, error)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size()) {
    error = io_error(path);
    return false;
  }
  return file.commit(error);
}
