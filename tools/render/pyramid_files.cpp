#include "pyramid_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "batch_tool.h"
#include "processors.h"
#include "safe_file.h"

namespace {

namespace fs = std::filesystem;
using batch_tool::kFailed;
using batch_tool::refuse;

// Tiles waiting for a thread at most: a few MiB, whatever the picture's size.
constexpr size_t kMaxWaiting = 64;
// Threads writing tiles: they spend most of their time waiting for the disk (each tile is
// synced as every file the programs write is).
constexpr int kMaxThreads = 8;

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh empty folder beside `path`, named after it, that nobody else can have prepared.
std::string fresh_folder(const std::string& path, const std::string& name, const char* kind) {
  std::string pattern = folder_of(path) + "/." + name + "." + kind + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) refuse(kFailed, io_error(folder_of(path)));
  // The mode a folder made with mkdir would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pattern.c_str(), 0777 & ~mask);
  return pattern;
}

}  // namespace

PyramidFiles::PyramidFiles(const std::string& dzi_path, const dzi::Layout& layout,
                           const png_io::Palette& palette)
    : layout_(layout), palette_(palette), dzi_path_(dzi_path) {
  const std::string stem = dzi_path.substr(0, dzi_path.size() - 4);
  page_path_ = stem + ".html";
  files_path_ = stem + "_files";
  base_name_ = stem.substr(stem.rfind('/') + 1);
  // A NAME_files that is a link (its tiles moved to another disk) is followed: the tiles are
  // replaced where it points, beside which they are written first.
  tiles_path_ = files_path_;
  struct stat st;
  if (::lstat(files_path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    tiles_path_ = fs::canonical(files_path_, ec).string();
    if (ec) refuse(kFailed, files_path_ + ": a link to nowhere, and the tiles need a folder");
  }
  if (::stat(tiles_path_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    refuse(kFailed, files_path_ + ": there is a file of that name, and the tiles need a folder");
  temp_path_ = fresh_folder(tiles_path_, base_name_ + "_files", "tmp");
  pages_path_ = fresh_folder(dzi_path_, base_name_ + ".dzi", "tmp");
  for (int level = 0; level <= layout.top_level(); ++level)
    if (::mkdir((temp_path_ + "/" + std::to_string(level)).c_str(), 0777) != 0) refuse(kFailed, io_error(temp_path_));
  const int n = std::clamp(usable_processors() / 2, 1, kMaxThreads);
  for (int i = 0; i < n; ++i) threads_.emplace_back([this] { write_tiles(); });
}

PyramidFiles::~PyramidFiles() {
  stop_threads();
  std::error_code ignored;
  if (!committed_) fs::remove_all(temp_path_, ignored);
  fs::remove_all(pages_path_, ignored);
}

void PyramidFiles::copy_viewer(const std::string& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = fs::relative(it->path(), folder, ec);
    const fs::path to = fs::path(temp_path_) / "viewer" / relative;
    if (it->is_directory(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    fs::create_directories(to.parent_path(), ec);
    if (!in || ec || !write_whole_file(to.string(), bytes, error))
      refuse(kFailed, error.empty() ? it->path().string() + ": cannot be copied" : error);
  }
  if (ec) refuse(kFailed, folder + ": " + ec.message());
}

void PyramidFiles::add_tile(int level, int column, int row, int width, int height, bool indexed,
                            std::vector<uint8_t>&& pixels) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return tiles_.size() < kMaxWaiting || !error_.empty(); });
  if (!error_.empty()) refuse(kFailed, error_);
  tiles_.push_back({temp_path_ + "/" + dzi::tile_name(level, column, row), width, height, indexed,
                    std::move(pixels)});
  work_.notify_one();
}

void PyramidFiles::write_tiles() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return quit_ || !tiles_.empty(); });
    if (tiles_.empty()) return;
    Tile tile = std::move(tiles_.front());
    tiles_.pop_front();
    ++busy_;
    room_.notify_all();
    lock.unlock();
    std::string error;
    png_io::Writer png;
    const bool written = (tile.indexed ? png.open_indexed(tile.path, tile.width, tile.height, palette_, {}, error)
                                       : png.open_rgb(tile.path, tile.width, tile.height, {}, error)) &&
                         png.write_rows(tile.pixels.data(), tile.height, error) && png.finish(error);
    lock.lock();
    --busy_;
    if (!written && error_.empty()) error_ = error;
    room_.notify_all();
  }
}

void PyramidFiles::stop_threads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void PyramidFiles::commit(const std::string& page) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return (tiles_.empty() && busy_ == 0) || !error_.empty(); });
  }
  stop_threads();
  if (!error_.empty()) refuse(kFailed, error_);
  // Every byte is written before anything of an earlier pyramid is touched: a full disk, or a
  // failure of any kind, leaves it as it was. The descriptor and the page wait beside theirs.
  std::string error;
  const std::string dzi = pages_path_ + "/" + base_name_ + ".dzi", html = pages_path_ + "/" + base_name_ + ".html";
  if (!write_whole_file(dzi, dzi::descriptor(layout_), error) || !write_whole_file(html, page, error))
    refuse(kFailed, error);
  batch_tool::stop_if_asked();
  // Then only renames, which take no room. An earlier pyramid's descriptor and page go first,
  // so that nothing presents a mixture.
  for (const std::string& path : {dzi_path_, page_path_}) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
        ::unlink(path.c_str()) != 0)
      refuse(kFailed, io_error(path));
  }
  std::string old;
  if (::access(tiles_path_.c_str(), F_OK) == 0) {
    old = fresh_folder(tiles_path_, base_name_ + "_files", "old");
    if (std::rename(tiles_path_.c_str(), old.c_str()) != 0) refuse(kFailed, io_error(files_path_));
  }
  if (std::rename(temp_path_.c_str(), tiles_path_.c_str()) != 0) {
    error = io_error(files_path_);
    if (!old.empty()) std::rename(old.c_str(), tiles_path_.c_str());
    refuse(kFailed, error);
  }
  committed_ = true;
  std::error_code ignored;
  if (!old.empty()) fs::remove_all(old, ignored);
  if (std::rename(dzi.c_str(), dzi_path_.c_str()) != 0) refuse(kFailed, io_error(dzi_path_));
  if (std::rename(html.c_str(), page_path_.c_str()) != 0) refuse(kFailed, io_error(page_path_));
}
