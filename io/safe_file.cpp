#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "retrying_calls.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every link at its end is followed; it may not exist yet.
bool follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    // A failed lstat ends the chain without an error, since the last name may not exist yet;
    // open() sorts out other causes with its own stat.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    // A relative link counts from the folder holding it: "/a/b" linking to "c/d" gives "/a/c/d".
    target = link[0] == '/' ? std::string(link) : folder_of(target) + "/" + link;
  }
  // No system call failed here, so errno is set by hand for fail() to read.
  errno = ELOOP;
  return false;
}

// Unpredictable, so that nobody can prepare the name; exclusive creation keeps it safe even
// without randomness.
std::string random_suffix() {
  unsigned char bytes[8] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) std::memset(bytes, 0, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
  return s;
}

// A fresh file beside `path` that nobody can have prepared: exclusive, never a link.
int create_temporary(const std::string& path, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The same folder means the same file system, which rename() requires.
    temp_path = folder_of(path) + "/." + name_of(path) + ".tmp-" + random_suffix();
    const int fd = retrying::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another suffix; any other failure goes back with its
    // errno.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A device or FIFO opened without waiting for a reader, then made to wait in its writes.
int open_directly(const std::string& path) {
  // With O_NONBLOCK a FIFO without a reader fails at once with ENXIO, which open() reports in its
  // own words.
  const int fd = retrying::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int code = errno;
    retrying::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

// Makes the rename itself durable; some file systems cannot sync a folder, which is no failure.
void sync_folder(const std::string& folder) {
  const int fd = retrying::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  retrying::fsync(fd);
  retrying::close(fd);
}

constexpr size_t kBuffer = 1 << 16;

}  // namespace

std::string io_error(const std::string& path, int code) { return path + ": " + std::strerror(code); }

bool SafeFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  temp_path_.clear();
  failure_ = 0;
  buffer_.clear();
  buffer_.reserve(kBuffer);
  not_handed_ = 0;
  int fd = -1;
  if (path == "-") {
    // A duplicate, so that closing fd_ leaves the program's own standard output open.
    fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else if (!follow_links(path, final_path_)) {
    return fail(error);
  } else {
    struct stat st;
    const bool exists = ::stat(final_path_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(error);
    if (exists && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return fail(error);
    }
    if (exists && !S_ISREG(st.st_mode)) {
      fd = open_directly(final_path_);
      if (fd < 0 && errno == ENXIO && S_ISFIFO(st.st_mode)) {
        failure_ = ENXIO;
        error = path + ": nobody reads this FIFO";
        return false;
      }
    } else if (exists && ::faccessat(AT_FDCWD, final_path_.c_str(), W_OK, AT_EACCESS) != 0) {
      // Renaming needs write permission on the folder, not on the file, so without this check a
      // read-only file would be replaced.
      return fail(error);
    } else {
      fd = create_temporary(final_path_, temp_path_);
      // The temporary starts with 0666 less the umask; a file being replaced passes on its own
      // mode, such as 0640.
      if (fd >= 0 && exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
        const int code = errno;
        retrying::close(fd);
        ::unlink(temp_path_.c_str());
        errno = code;
        fd = -1;
      }
      // After a failure the name may belong to somebody else's file, so it must not stay where a
      // later unlink would use it.
      if (fd < 0) temp_path_.clear();
    }
  }
  if (fd < 0) return fail(error);
  fd_ = fd;
  return true;
}

bool SafeFile::write(const void* data, size_t size) {
  // Buffered bytes go out first to keep the order: 65,000 waiting and 1,000 more exceed 65,536, so
  // the 65,000 are written before the new ones are stored.
  if (failure_ == 0 && buffer_.size() + size > kBuffer) flush();
  if (failure_ != 0) {
    errno = failure_;
    return false;
  }
  // The buffer is empty by now, so a large block can skip it without overtaking earlier bytes.
  if (size >= kBuffer) return write_out(data, size);
  const char* bytes = static_cast<const char*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool SafeFile::flush() {
  if (failure_ == 0 && !buffer_.empty()) write_out(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (failure_ != 0) errno = failure_;
  return failure_ == 0;
}

bool SafeFile::write_out(const void* data, size_t size) {
  if (!retrying::write_all(fd_, data, size)) {
    failure_ = errno;
    return false;
  }
  // Counts bytes since the last hint; at 262,144 the kernel is asked to start writing them, which
  // leaves less for the sync in commit().
  not_handed_ += size;
#if defined(__linux__)
  constexpr size_t kWriteBehind = 1 << 18;  // bytes written before the disk is asked to take them
  // Only a hint: the commit's sync tells whether the bytes got there.
  if (!temp_path_.empty() && not_handed_ >= kWriteBehind) {
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    not_handed_ = 0;
  }
#endif
  return true;
}

std::string SafeFile::write_error() const { return io_error(path_, failure_); }

bool SafeFile::commit(std::string& error) {
  bool ok = flush();
  // A device, a FIFO or the standard output has nothing to sync or rename.
  if (ok && !temp_path_.empty() && retrying::fsync(fd_) != 0) ok = false;
  const int code = ok ? 0 : errno;
  const bool closed = retrying::close(fd_) == 0;
  fd_ = -1;
  if (ok && !closed) ok = false;
  else if (!ok) errno = code;
  // A program stopping on a signal keeps the file that was there: the last moment to look.
  if (ok && !temp_path_.empty() && retrying::giving_up()) {
    errno = EINTR;
    ok = false;
  }
  if (ok && !temp_path_.empty() && retrying::rename(temp_path_.c_str(), final_path_.c_str()) != 0)
    ok = false;
  if (!ok) {
    const int cause = errno;
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    temp_path_.clear();
    errno = cause;
    return fail(error);
  }
  if (!temp_path_.empty()) sync_folder(folder_of(final_path_));
  temp_path_.clear();
  return true;
}

void SafeFile::abandon() {
  if (fd_ < 0) return;
  // Cleaning up must not hide the error that led here, so errno is put back at the end.
  const int code = errno;
  retrying::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  buffer_.clear();
  errno = code;
}

// Call it while errno still holds the cause; a cause already recorded wins. The message names the
// path as the caller gave it, not the link's target.
bool SafeFile::fail(std::string& error) {
  if (failure_ == 0) failure_ = errno;
  error = io_error(path_, failure_);
  errno = failure_;
  return false;
}

bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error,
                      int* failure) {
  SafeFile file;
  bool ok = file.open(path, error);
  if (ok && !file.write(bytes.data(), bytes.size())) {
    error = file.write_error();
    ok = false;
  }
  ok = ok && file.commit(error);
  if (failure) *failure = ok ? 0 : file.failure();
  return ok;
}

// Compares device and inode after following links, so a link equals its target; if either path
// cannot be examined the answer is false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
