#include "view_input.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "abrir_slot.h"
#include "batch_tool.h"
#include "clave_vista.h"
#include "fractal_conocido.h"
#include "png_reader.h"

namespace {

const char* const kEdgeKeys[4] = {"x1", "y1", "x2", "y2"};
// Lines the explorer reads whole: its buffer of 45 holds 43 characters and the line end.
constexpr size_t kExplorerLine = 43;

// The edge a line "kk=..." sets, or -1.
int edge_of(const std::string& line) {
  if (line.size() < 3 || line[2] != '=') return -1;
  for (int i = 0; i < 4; ++i)
    if (strncasecmp(line.c_str(), kEdgeKeys[i], 2) == 0) return i;
  return -1;
}

// Up to twelve lines as text mode gives them, without their line ends; false for a line
// longer than kMaxDeepLine or a failed read.
bool read_lines(TextoDos& file, std::vector<std::string>& lines) {
  std::string line;
  int c;
  while (lines.size() < 12 && (c = file.siguiente()) >= 0) {
    if (c != '\n') {
      if (line.size() == kMaxDeepLine) return false;
      line += static_cast<char>(c);
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  if (lines.size() < 12 && !line.empty()) lines.push_back(line);
  return !file.fallo();
}

enum class Deep { refused, not_needed, read };

// The view in high precision. Every line but the edges' goes through the explorer's reader
// as it stands; the edges' go with values it accepts, and are then read here in full.
Deep read_deep(TextoDos& file, bool wanted, InputView& view) {
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) return Deep::refused;
  std::string edges[4], rest;
  bool long_edge = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const int e = n == 0 ? -1 : edge_of(lines[n]);
    if (e < 0) {
      rest += lines[n] + "\n";
      continue;
    }
    edges[e] = numero_c89(lines[n].c_str() + 3);
    long_edge = long_edge || lines[n].size() > kExplorerLine;
    rest += std::string(kEdgeKeys[e]) + (e < 2 ? "=0\n" : "=1\n");
  }
  if (!wanted && !long_edge) return Deep::not_needed;
  ValoresFractal v;
  if (!leer_fractal(rest, v) || !fractal_conocido(v.nombre)) return Deep::refused;
  auto d = std::make_shared<deep::View>();
  for (std::string& e : edges)
    if (e.empty()) e = "0";
  if (!deep::parse_view(edges, *d)) return Deep::refused;
  for (const deep::BigFloat* e : {&d->x1, &d->y1, &d->x2, &d->y2})
    if (!std::isfinite(e->to_double())) return Deep::refused;
  if (mpfr_cmp(d->x1.get(), d->x2.get()) >= 0 || mpfr_cmp(d->y1.get(), d->y2.get()) >= 0)
    return Deep::refused;
  // As the explorer asks of its views, the size must be finite too.
  deep::BigFloat size(53);
  mpfr_sub(size.get(), d->x2.get(), d->x1.get(), MPFR_RNDN);
  if (!std::isfinite(size.to_double())) return Deep::refused;
  mpfr_sub(size.get(), d->y2.get(), d->y1.get(), MPFR_RNDN);
  if (!std::isfinite(size.to_double())) return Deep::refused;
  v.x1 = d->x1.to_double();
  v.y1 = d->y1.to_double();
  v.x2 = d->x2.to_double();
  v.y2 = d->y2.to_double();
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
  const std::string text = texto_fractal(view.v);
  if (!view.deep) return text;
  const deep::BigFloat* const values[4] = {&view.deep->x1, &view.deep->y1, &view.deep->x2,
                                           &view.deep->y2};
  // The name's line, then the four edges' lines, which the explorer writes in this order.
  size_t at = text.find("\r\n") + 2;
  std::string out = text.substr(0, at);
  for (int i = 0; i < 4; ++i) {
    // Longer than the explorer reads, so that the view reads back in high precision: zeros
    // after its last digit, which add no precision, make up the length a short edge lacks.
    std::string edge = deep::decimal_text(*values[i]);
    const size_t e = edge.find('e');
    if (edge.find('.') == std::string::npos) edge.insert(e, ".");
    const size_t line = 3 + edge.size();
    if (line <= kExplorerLine) edge.insert(edge.find('e'), kExplorerLine + 1 - line, '0');
    out += std::string(kEdgeKeys[i]) + "=" + edge + "\r\n";
    at = text.find("\r\n", at) + 2;
  }
  return out + text.substr(at);
}
