// Palette entry numbers as a binary PGM (maxval 15), written row by row, all or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "safe_file.h"

class PgmWriter {
 public:
  bool open(const std::string& path, int width, int height, std::string& error);
  bool write(const uint8_t* entries, std::size_t count, std::string& error);
  bool finish(std::string& error) { return file_.commit(error); }

 private:
  std::string path_;
  SafeFile file_;
};
