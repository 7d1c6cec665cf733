/*
 * Streams a binary PGM through a SafeFile, one byte per entry; the header takes the same write()
 * as the rows, so a failure in either abandons the file.
 */
#include "pgm_writer.h"

#include <string>

bool PgmWriter::open(const std::string& path, int width, int height, std::string& error) {
  path_ = path;
  if (!file_.open(path, error)) return false;
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n15\n";
  return write(reinterpret_cast<const uint8_t*>(header.data()), header.size(), error);
}

bool PgmWriter::write(const uint8_t* entries, std::size_t count, std::string& error) {
  if (file_.write(entries, count)) return true;
  error = file_.write_error();
  file_.abandon();
  return false;
}
