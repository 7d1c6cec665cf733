// PNG files read back: the text chunk a capture carries its view in, and what a frame of a
// movie must show to be kept when the movie is resumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"

namespace png_io {

// The widest and tallest PNG read: the renderer's largest side.
constexpr uint32_t kMaxSide = 1 << 20;

// What a PNG holds besides its pixels.
struct Summary {
  int width = 0, height = 0, bit_depth = 0, colour_type = 0;
  std::vector<Rgb8> palette;
  TextChunks text;     // every kind of text chunk (tEXt, zTXt, iTXt), in file order
  bool whole = false;  // read to its end: the image data and every chunk's check value sound
};

// Reads `size` bytes at `data` as a PNG up to its image data, or through to its end when
// `to_the_end`; false with libpng's reason when they are no PNG or a broken one.
bool read_summary(const uint8_t* data, size_t size, bool to_the_end, Summary& summary,
                  std::string& reason);
// The same from a file, read as it is needed, never more than to its end.
bool read_file_summary(const std::string& path, bool to_the_end, Summary& summary,
                       std::string& error);

// The value of the text chunk `key`; false (with the reason) when the file is no PNG or has
// no such chunk.
bool read_text(const std::string& path, const std::string& key, std::string& value,
               std::string& error);

// Whether the bytes start with the PNG signature.
bool is_png(const std::string& bytes);

}  // namespace png_io
