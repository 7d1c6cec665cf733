#include "pgm_writer.h"

#include <cstdio>

bool PgmWriter::open(const std::string& path, int width, int height, std::string& error) {
  path_ = path;
  if (!file_.open(path, error)) return false;
  if (std::fprintf(file_.file(), "P5\n%d %d\n15\n", width, height) > 0) return true;
  error = io_error(path);
  file_.abandon();
  return false;
}

bool PgmWriter::write(const uint8_t* entries, std::size_t count, std::string& error) {
  if (std::fwrite(entries, 1, count, file_.file()) == count) return true;
  error = io_error(path_);
  file_.abandon();
  return false;
}
