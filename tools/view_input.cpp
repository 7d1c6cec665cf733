#include "view_input.h"

#include <unistd.h>

#include "batch_tool.h"
#include "captura.h"
#include "fractal.h"
#include "png_reader.h"
#include "slots.h"

bool read_view(const std::string& path, ValoresFractal& v, std::string& error) {
  const int fd = abrir_slot(path);
  if (fd < 0) {
    error = path + ": cannot be read as a regular file";
    return false;
  }
  TextoDos file(fd);
  std::string signature(8, '\0');
  const ssize_t n = ::pread(fd, signature.data(), signature.size(), 0);
  bool accepted;
  if (n == 8 && png_io::is_png(signature)) {
    std::string text;
    if (!png_io::read_text(path, captura::kClaveVista, text, error)) return false;
    accepted = leer_fractal(text, v);
  } else {
    accepted = leer_fractal(file, v);
  }
  if (!fractal_conocido(v.nombre) || !accepted) {
    error = path + ": not a valid fractal file";
    return false;
  }
  return true;
}

ValoresFractal input_view(const std::string& path) {
  ValoresFractal v;
  std::string error;
  if (!read_view(path, v, error)) batch_tool::refuse(batch_tool::kFailed, error);
  return v;
}
