/*
 * Writes go to a .part file in the target's folder; commit renames it over the target, abandon
 * deletes it, and both clear file_, so the destructor's later abandon does nothing.
 */
#include "atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string io_error(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

bool AtomicFile::open(const std::string& path, std::string& error) {
  path_ = path;
  temp_path_ = path + ".part";
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (!file_) error = io_error(temp_path_);
  return file_ != nullptr;
}

bool AtomicFile::commit(std::string& error) {
  // Synced before the rename, or a crash could leave the final name on a file whose data never
  // reached the disk.
  const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed || std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    error = io_error(path_);
    ::unlink(temp_path_.c_str());
    return false;
  }
  return true;
}

void AtomicFile::abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_path_.c_str());
}
