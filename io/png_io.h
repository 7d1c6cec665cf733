// PNG files in and out: an RGB writer that takes one row at a time, so that a picture of any
// size needs one row of memory, and a reader of the text chunks a capture carries.
#pragma once

#include <png.h>

#include "safe_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace png_io {

using TextChunks = std::vector<std::pair<std::string, std::string>>;

// Writes to a temporary file beside `path` and renames it over `path` only once the whole
// picture is written and closed: a failed or abandoned picture leaves nothing behind.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();  // abandons an unfinished picture

  // Text keys are 1 to 79 Latin-1 characters.
  bool open(const std::string& path, int width, int height, const TextChunks& text,
            std::string& error);
  bool write_row(const uint8_t* rgb, std::string& error);  // width * 3 bytes
  bool finish(std::string& error);

 private:
  bool start(int width, int height, png_text* chunks, int chunk_count);
  void abandon();

  std::string path_;
  SafeFile file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string message_;  // libpng's error text
};

// The value of the text chunk `key`; false (with the reason) when the file is no PNG or has
// no such chunk.
bool read_text(const std::string& path, const std::string& key, std::string& value,
               std::string& error);

// Whether the bytes start with the PNG signature.
bool is_png(const std::string& bytes);

}  // namespace png_io
