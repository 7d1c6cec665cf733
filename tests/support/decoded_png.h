// A PNG read back with libpng, independently of the writers under test: whole, or row by row
// for pictures of any size.
#pragma once

#include <png.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;       // as the file has them
  std::vector<std::vector<uint8_t>> rows;  // the colours: a palette picture expanded to RGB
  std::map<std::string, std::string> text;
};

bool read_png(const std::string& path, DecodedPng& out);

// What a PNG shows, as one text: its size, kind, texts and colours row by row; "" when libpng
// cannot read it. Two files show the same picture when these are equal, however each was
// compressed (the deflate under the writer need not give the same bytes twice).
std::string shown_picture(const std::string& path);

// Decodes every row in turn, keeping none: `row(y, colours)` gets each one as read_png would
// keep it (`bytes` long), and `out` gets everything else. False when libpng finds any fault, up to the end.
bool stream_png(const std::string& path, DecodedPng& out,
                const std::function<void(png_uint_32 y, const uint8_t* colours, size_t bytes)>& row);
