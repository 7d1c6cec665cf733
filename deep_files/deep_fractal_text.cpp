#include "deep_fractal_text.h"

#include <strings.h>

#include <cmath>
#include <vector>

namespace deep_text {
namespace {

const char* const kEdgeKeys[4] = {"x1", "y1", "x2", "y2"};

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

// A limit line's value as a wide number, when it is more than the explorer reads (0 when it is
// not; -1 when it is past kMaxLimit).
long wide_limit(const std::string& line) {
  const char* p = line.c_str() + 3;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+') ++p;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if ((value = value * 10 + (*p - '0')) > kMaxLimit) return -1;
  return value > 32767 ? value : 0;
}

}  // namespace

Read read(TextoDos& file, bool wanted, ValoresFractal& v, deep::View& view) {
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) return Read::refused;
  std::string edges[4], rest;
  bool long_edge = false;
  long limit = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const int e = n == 0 ? -1 : edge_of(lines[n]);
    if (e < 0) {
      const bool limit_line = n > 0 && lines[n].size() >= 3 && lines[n][2] == '=' &&
                              strncasecmp(lines[n].c_str(), "lm", 2) == 0;
      const long wide = limit_line ? wide_limit(lines[n]) : 0;
      if (wide < 0) return Read::refused;
      if (wide > 0) limit = wide;
      rest += (wide > 0 ? std::string("lm=1") : lines[n]) + "\n";
      continue;
    }
    edges[e] = numero_c89(lines[n].c_str() + 3);
    long_edge = long_edge || lines[n].size() > kExplorerLine;
    rest += std::string(kEdgeKeys[e]) + (e < 2 ? "=0\n" : "=1\n");
  }
  if (!wanted && !long_edge && limit == 0) return Read::not_needed;
  ValoresFractal read_values;
  if (!leer_fractal(rest, read_values)) return Read::refused;
  deep::View d;
  for (std::string& e : edges)
    if (e.empty()) e = "0";
  if (!deep::parse_view(edges, d)) return Read::refused;
  for (const deep::BigFloat* e : {&d.x1, &d.y1, &d.x2, &d.y2})
    if (!std::isfinite(e->to_double())) return Read::refused;
  if (mpfr_cmp(d.x1.get(), d.x2.get()) >= 0 || mpfr_cmp(d.y1.get(), d.y2.get()) >= 0) return Read::refused;
  // As the explorer asks of its views, the size must be finite too.
  deep::BigFloat size(53);
  mpfr_sub(size.get(), d.x2.get(), d.x1.get(), MPFR_RNDN);
  if (!std::isfinite(size.to_double())) return Read::refused;
  mpfr_sub(size.get(), d.y2.get(), d.y1.get(), MPFR_RNDN);
  if (!std::isfinite(size.to_double())) return Read::refused;
  if (limit > 0) read_values.limite = static_cast<int>(limit);
  read_values.x1 = d.x1.to_double();
  read_values.y1 = d.y1.to_double();
  read_values.x2 = d.x2.to_double();
  read_values.y2 = d.y2.to_double();
  v = read_values;
  view = d;
  return Read::read;
}

std::string text(const ValoresFractal& v, const deep::View& view) {
  const std::string text = texto_fractal(v);
  const deep::BigFloat* const values[4] = {&view.x1, &view.y1, &view.x2, &view.y2};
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

}  // namespace deep_text
