#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "safe_file.h"

namespace png_io {
namespace {

void error_fn(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void warning_fn(png_structp, png_const_charp) {}

}  // namespace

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
