#include "view_input.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "abrir_slot.h"
#include "batch_tool.h"
#include "clave_vista.h"
#include "deep_fractal_text.h"
#include "fractal_conocido.h"
#include "png_reader.h"

namespace {

enum class Deep { refused, not_needed, read };

// The view in high precision, for a fractal the tools draw.
Deep read_deep(TextoDos& file, bool wanted, InputView& view) {
  ValoresFractal v;
  auto d = std::make_shared<deep::View>();
  switch (deep_text::read(file, wanted, v, *d)) {
    case deep_text::Read::not_needed: return Deep::not_needed;
    case deep_text::Read::refused: return Deep::refused;
    case deep_text::Read::read: break;
  }
  if (!fractal_conocido(v.nombre)) return Deep::refused;
  view.v = v;
  view.deep = d;
  return Deep::read;
}

// The view's bytes from the start: the file itself, or a capture's text chunk.
bool open_view(const std::string& path, std::string& chunk, bool& is_capture, int& fd,
               std::string& error) {
  fd = abrir_slot(path);
  if (fd < 0) {
    error = path + ": cannot be read as a regular file";
    return false;
  }
  std::string signature(8, '\0');
  const ssize_t n = ::pread(fd, signature.data(), signature.size(), 0);
  is_capture = n == 8 && png_io::is_png(signature);
  if (is_capture) {
    ::close(fd);
    fd = -1;
    return png_io::read_text(path, captura::kClaveVista, chunk, error);
  }
  return true;
}

// The 16 colours of a 4-bit palette PNG, as a capture (or a print) shows its view.
std::shared_ptr<const png_io::Palette> palette_shown(const std::string& path) {
  png_io::Summary s;
  std::string error;
  if (!png_io::read_file_summary(path, false, s, error) || s.colour_type != 3 || s.palette.size() != 16)
    return nullptr;
  auto palette = std::make_shared<png_io::Palette>();
  std::copy(s.palette.begin(), s.palette.end(), palette->begin());
  return palette;
}

}  // namespace

bool read_view(const std::string& path, bool deep, InputView& view, std::string& error) {
  std::string chunk;
  bool is_capture;
  int fd;
  if (!open_view(path, chunk, is_capture, fd, error)) return false;
  bool accepted;
  {
    TextoDos file = is_capture ? TextoDos(chunk) : TextoDos(fd);
    accepted = leer_fractal(file, view.v) && fractal_conocido(view.v.nombre);
  }
  view.deep.reset();
  view.shown = is_capture ? palette_shown(path) : nullptr;
  if (!accepted || deep) {
    Deep d = Deep::refused;
    if (is_capture) {
      TextoDos file(chunk);
      d = read_deep(file, deep, view);
    } else if ((fd = abrir_slot(path)) >= 0) {
      TextoDos file(fd);
      d = read_deep(file, deep, view);
    }
    if (d == Deep::read) return true;
    accepted = false;
  }
  if (!accepted) error = path + ": not a valid fractal file";
  return accepted;
}


InputView input_view(const std::string& path, bool deep) {
  InputView view;
  std::string error;
  if (!read_view(path, deep, view, error)) batch_tool::refuse(batch_tool::kFailed, error);
  return view;
}

std::string view_text(const InputView& view) {
  return view.deep ? deep_text::text(view.v, *view.deep) : texto_fractal(view.v);
}
