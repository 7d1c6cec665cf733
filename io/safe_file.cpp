#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    target = link[0] == '/' ? std::string(link) : folder_of(target) + "/" + link;
  }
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
    temp_path = folder_of(path) + "/." + name_of(path) + ".tmp-" + random_suffix();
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

std::string io_error(const std::string& path, int code) { return path + ": " + std::strerror(code); }

bool SafeFile::fail(const std::string& path, std::string& error) {
  failure_ = errno;
  error = io_error(path, failure_);
  return false;
}

bool SafeFile::open(const std::string& path, std::string& error) {
  abandon();
  failure_ = 0;
  path_ = path;
  temp_path_.clear();
  int fd = -1;
  if (path == "-") {
    fd = ::dup(STDOUT_FILENO);
  } else if (!follow_links(path, final_path_)) {
    return fail(path, error);
  } else {
    struct stat st;
    const bool exists = ::stat(final_path_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(path, error);
    if (exists && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return fail(path, error);
    }
    if (exists && !S_ISREG(st.st_mode)) {
      fd = ::open(final_path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else if (exists && ::faccessat(AT_FDCWD, final_path_.c_str(), W_OK, AT_EACCESS) != 0) {
      return fail(path, error);
    } else {
      fd = create_temporary(final_path_, temp_path_);
      if (fd >= 0 && exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp_path_.c_str());
        fd = -1;
        errno = code;
      }
      if (fd < 0) temp_path_.clear();
    }
  }
  if (fd < 0) return fail(path, error);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    fail(path, error);
    ::close(fd);
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  }
  return file_ != nullptr;
}

bool SafeFile::commit(std::string& error) {
  failure_ = 0;
  // The first call that fails gives the reason; the ones after it only tidy up.
  int code = 0;
  const auto check = [&code](bool ok) {
    if (!ok && code == 0) code = errno;
  };
  if (temp_path_.empty()) {  // a device, a FIFO or the standard output: nothing to sync or rename
    check(std::fflush(file_) == 0);
    check(std::fclose(file_) == 0);
    file_ = nullptr;
  } else {
    check(std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0);
    check(std::fclose(file_) == 0);
    file_ = nullptr;
    if (code == 0) check(std::rename(temp_path_.c_str(), final_path_.c_str()) == 0);
    if (code != 0) ::unlink(temp_path_.c_str());
  }
  if (code != 0) {
    errno = code;
    return fail(path_, error);
  }
  if (!temp_path_.empty()) sync_folder(folder_of(final_path_));
  return true;
}

void SafeFile::abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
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

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
