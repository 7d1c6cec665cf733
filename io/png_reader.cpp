#include "png_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "retrying_calls.h"
#include "safe_file.h"

namespace png_io {
namespace {

// A chunk libpng reads whole (a text, inflated): a view is a few hundred bytes, and a length
// field near 2 GiB must not become an allocation of that size (libpng allocates what the
// field says before it reads a byte, whatever its own limit).
constexpr png_alloc_size_t kMaxChunk = 1 << 20;

// Where the bytes come from: memory, or a file read as libpng asks.
struct Source {
  const uint8_t* data = nullptr;
  size_t left = 0;
  int fd = -1;
  int failure = 0;  // errno of a failed read
};

// `n` bytes at `offset` of the file, without moving on; false past its end.
bool peek(const Source& source, uint64_t offset, uint8_t* out, size_t n) {
  if (source.fd < 0) {
    if (offset > source.left || n > source.left - offset) return false;
    std::memcpy(out, source.data + offset, n);
    return true;
  }
  while (n > 0) {
    const ssize_t got = retrying::again([&] { return ::pread(source.fd, out, n, static_cast<off_t>(offset)); });
    if (got <= 0) return false;
    out += got, offset += static_cast<uint64_t>(got), n -= static_cast<size_t>(got);
  }
  return true;
}

// Whether a chunk other than the image data is longer than libpng should ever hold. The
// chunks are walked by their length fields; where the file ends early libpng says so.
bool has_oversized_chunk(const Source& source) {
  uint8_t head[8];
  for (uint64_t at = 8; peek(source, at, head, sizeof head);) {
    const uint64_t length = uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
    if (std::memcmp(head + 4, "IEND", 4) == 0) return false;
    if (std::memcmp(head + 4, "IDAT", 4) != 0 && length > kMaxChunk) return true;
    at += 12 + length;
  }
  return false;
}

void error_fn(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void warning_fn(png_structp, png_const_charp) {}

void read_fn(png_structp png, png_bytep out, size_t length) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->fd < 0) {
    if (source->left < length) png_error(png, "the file is cut short");
    std::memcpy(out, source->data, length);
    source->data += length;
    source->left -= length;
    return;
  }
  while (length > 0) {
    const ssize_t n = retrying::read(source->fd, out, length);
    if (n < 0) source->failure = errno;
    if (n < 0) png_error(png, std::strerror(errno));
    if (n == 0) png_error(png, "the file is cut short");
    out += n;
    length -= static_cast<size_t>(n);
  }
}

// libpng reports errors by longjmp: only C objects live between here and there, and what is
// read goes into the caller's objects.
bool read_png(Source& source, bool to_the_end, Summary& s, std::vector<uint8_t>& row,
              std::string& message) {
  if (has_oversized_chunk(source)) {
    message = "a chunk longer than 1 MiB";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, error_fn, warning_fn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    message = "out of memory";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, read_fn);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunk);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &s.bit_depth, &s.colour_type, &interlace, nullptr, nullptr);
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  png_colorp plte = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &plte, &count))
    for (int i = 0; i < count; ++i) s.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
  png_textp text = nullptr;
  const int n = png_get_text(png, info, &text, nullptr);
  for (int i = 0; i < n; ++i) {
    // An iTXt chunk gives its length in itxt_length, the others in text_length.
    const size_t length = text[i].compression > 0 ? text[i].itxt_length : text[i].text_length;
    s.text.emplace_back(text[i].key, std::string(text[i].text ? text[i].text : "", length));
  }
  if (to_the_end) {
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    s.whole = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool is_png(const std::string& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool read_summary(const uint8_t* data, size_t size, bool to_the_end, Summary& summary,
                  std::string& reason) {
  Source source;
  source.data = data;
  source.left = size;
  std::vector<uint8_t> row;
  summary = Summary{};
  return read_png(source, to_the_end, summary, row, reason);
}

bool read_file_summary(const std::string& path, bool to_the_end, Summary& summary,
                       std::string& error) {
  Source source;
  // Without waiting on a FIFO: only a regular file is read.
  source.fd = retrying::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (source.fd >= 0 && (::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    retrying::close(source.fd);
    source.fd = -1;
    errno = EINVAL;
    error = path + ": not a regular file";
    return false;
  }
  if (source.fd < 0) {
    error = io_error(path);
    return false;
  }
  std::vector<uint8_t> row;
  std::string message;
  summary = Summary{};
  const bool ok = read_png(source, to_the_end, summary, row, message);
  retrying::close(source.fd);
  if (!ok) {
    error = path + ": " + message;
    if (source.failure != 0) errno = source.failure;
  }
  return ok;
}

bool read_text(const std::string& path, const std::string& key, std::string& value,
               std::string& error) {
  Summary summary;
  if (!read_file_summary(path, false, summary, error)) return false;
  bool found = false;
  for (const auto& [k, v] : summary.text)
    if (k == key) {
      value = v;  // the last one, as a reader that overwrites would keep
      found = true;
    }
  if (!found) error = path + ": no '" + key + "' text in this PNG";
  return found;
}

}  // namespace png_io
