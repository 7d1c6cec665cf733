// A PNG read back whole with libpng, independently of the writers under test.
#pragma once

#include <png.h>

#include <cstdint>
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
