/*
 * Writes RGB PNGs row by row through libpng into a SafeFile, and reads back the value of a text
 * chunk. A Writer goes in order: open(), write_row() for each row from the top, then finish(),
 * which commits the file; after a failure the picture is abandoned and cannot be continued. An
 * error inside libpng reaches error_fn, which stores the message and jumps to the latest setjmp,
 * so start(), write_row() and finish() each set their own.
 */
#include "png_io.h"

#include <cerrno>
#include <cstring>

namespace png_io {
namespace {

// The message goes to the std::string given as error pointer at creation. libpng requires that
// this function never return, hence the jump.
void error_fn(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void warning_fn(png_structp, png_const_charp) {}

bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 79) return false;
  // Taken as unsigned so that Latin-1 letters compare as 161 to 255; as negative chars they would
  // be refused.
  for (unsigned char c : key)
    if (c < 32 || (c > 126 && c < 161)) return false;
  return key.front() != ' ' && key.back() != ' ' && key.find("  ") == std::string::npos;
}

}  // namespace

Writer::~Writer() { abandon(); }

void Writer::abandon() {
  // libpng nulls both pointers here, so a second call, as from the destructor after a failure,
  // does not free them twice.
  if (png_) png_destroy_write_struct(&png_, &info_);
  file_.abandon();
}

bool Writer::open(const std::string& path, int width, int height, const TextChunks& text,
                  std::string& error) {
  for (const auto& chunk : text)
    if (!valid_key(chunk.first)) {
      error = path + ": invalid PNG text key '" + chunk.first + "'";
      return false;
    }
  // Built here and not in start(), where a longjmp would skip the vector's destructor. The entries
  // borrow the strings of `text`, which must outlive that call.
  std::vector<png_text> chunks(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    chunks[i] = png_text{};
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(text[i].first.c_str());
    chunks[i].text = const_cast<char*>(text[i].second.c_str());
    chunks[i].text_length = text[i].second.size();
  }
  path_ = path;
  if (!file_.open(path, error)) return false;
  if (!start(width, height, chunks.data(), static_cast<int>(chunks.size()))) {
    error = path + ": " + message_;
    abandon();
    return false;
  }
  return true;
}

// libpng reports errors by longjmp: nothing here may own memory or run a destructor.
bool Writer::start(int width, int height, png_text* chunks, int chunk_count) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message_, error_fn, warning_fn);
  if (png_) info_ = png_create_info_struct(png_);
  if (!png_ || !info_) {
    message_ = "out of memory";
    return false;
  }
  // A libpng error further down returns to this line with a non-zero value; open() then frees the
  // structures.
  if (setjmp(png_jmpbuf(png_))) return false;
  png_init_io(png_, file_.file());
  // Large prints spend most of their time in zlib: a fast level costs little in size here.
  png_set_compression_level(png_, 3);
  png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (chunk_count > 0) png_set_text(png_, info_, chunks, chunk_count);
  png_write_info(png_, info_);
  return true;
}

bool Writer::write_row(const uint8_t* rgb, std::string& error) {
  // The jump point set in start() became invalid when that function returned, so it is set anew
  // for each row.
  if (setjmp(png_jmpbuf(png_))) {
    error = path_ + ": " + message_;
    abandon();
    return false;
  }
  png_write_row(png_, const_cast<png_bytep>(rgb));
  return true;
}

bool Writer::finish(std::string& error) {
  if (setjmp(png_jmpbuf(png_))) {
    error = path_ + ": " + message_;
    abandon();
    return false;
  }
  png_write_end(png_, info_);
  png_destroy_write_struct(&png_, &info_);
  return file_.commit(error);
}

bool is_png(const std::string& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

namespace {

// The text chunks before the image data; C++ objects stay in the caller (longjmp).
bool read_chunks(std::FILE* file, const char* key, std::string& value, bool& found,
                 std::string& message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, error_fn, warning_fn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    message = "out of memory";
    // libpng accepts null pointers here, so one call serves whichever of the two creations failed.
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_textp text = nullptr;
  const int n = png_get_text(png, info, &text, nullptr);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(text[i].key, key) == 0) {
      // An iTXt chunk gives its length in itxt_length, the others in text_length.
      value.assign(text[i].text, text[i].compression > 0 ? text[i].itxt_length : text[i].text_length);
      // The loop goes on, so the last of several chunks with the same key wins.
      found = true;
    }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_text(const std::string& path, const std::string& key, std::string& value,
               std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = io_error(path);
    return false;
  }
  std::string message;
  bool found = false;
  const bool ok = read_chunks(file, key.c_str(), value, found, message);
  std::fclose(file);
  if (!ok) error = path + ": " + message;
  else if (!found) error = path + ": no '" + key + "' text in this PNG";
  return ok && found;
}

}  // namespace png_io
