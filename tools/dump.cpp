#include "dump.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "globales.h"
#include "mandel.h"
#include "model.h"

namespace dump {
namespace {

std::string io_error(const std::string& path) { return path + ": " + std::strerror(errno); }

void png_error_fn(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void png_warning_fn(png_structp, png_const_charp) {}

bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 79) return false;
  for (unsigned char c : key)
    if (c < 32 || (c > 126 && c < 161)) return false;
  return key.front() != ' ' && key.back() != ' ' && key.find("  ") == std::string::npos;
}

// All C++ objects live in the caller: libpng reports errors by longjmp out of here.
bool encode_png(std::FILE* file, const std::vector<png_text>& text, std::vector<png_byte>& row,
                std::string& message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, png_error_fn,
                                            png_warning_fn);
  if (!png) {
    message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (message.empty()) message = "out of memory";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, model::kWidth, model::kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!text.empty())
    png_set_text(png, info, const_cast<png_textp>(text.data()), static_cast<int>(text.size()));
  png_write_info(png, info);
  const model::State& s = model::state();
  for (int y = 0; y < model::kHeight; ++y) {
    for (int x = 0; x < model::kWidth; ++x) {
      const model::Rgb6 c = s.palette[s.pixels[y * model::kWidth + x] & 15];
      row[x * 3 + 0] = model::expand6(c.r);
      row[x * 3 + 1] = model::expand6(c.g);
      row[x * 3 + 2] = model::expand6(c.b);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, std::string& error) { return write_png(path, {}, error); }

bool write_png(const std::string& path, const TextChunks& text, std::string& error) {
  std::vector<png_text> chunks;
  for (const auto& [key, value] : text) {
    if (!valid_key(key)) {
      error = path + ": invalid PNG text key '" + key + "'";
      return false;
    }
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(key.c_str());
    t.text = const_cast<char*>(value.c_str());
    t.text_length = value.size();
    chunks.push_back(t);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = io_error(path);
    return false;
  }
  std::vector<png_byte> row(model::kWidth * 3);
  std::string message;
  bool ok = encode_png(file, chunks, row, message);
  if (std::fclose(file) != 0 && ok) {
    message = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    std::remove(path.c_str());  // no truncated picture left behind
    error = path + ": " + message;
  }
  return ok;
}

bool write_pgm(const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    error = io_error(path);
    return false;
  }
  out << "P5\n" << model::kWidth << ' ' << model::kHeight << "\n15\n";
  const auto& pixels = model::state().pixels;
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  out.close();
  if (!out) {
    error = io_error(path);
    return false;
  }
  return true;
}

nlohmann::json state_json() {
  using nlohmann::json;
  json j;
  j["gf_x1"] = gf_x1;
  j["gf_y1"] = gf_y1;
  j["gf_x2"] = gf_x2;
  j["gf_y2"] = gf_y2;
  j["gn_pasos"] = gn_pasos;
  j["gn_max_x"] = gn_max_x;
  j["gn_max_y"] = gn_max_y;
  j["gn_Estilo"] = gn_Estilo;
  j["gn_Paleta"] = gn_Paleta;
  j["a1"] = a1;
  j["p1"] = p1;
  j["a2"] = a2;
  j["p2"] = p2;
  j["a3"] = a3;
  j["p3"] = p3;
  j["t1"] = t1;
  j["t2"] = t2;
  j["t3"] = t3;
  json colors = json::array();
  for (const auto& c : gzn_color) colors.push_back({c[0], c[1], c[2]});
  j["gzn_color"] = colors;
  j["gn_GrillaActiva"] = gn_GrillaActiva;
  j["gn_Grilla_x"] = gn_Grilla_x;
  j["gn_Grilla_y"] = gn_Grilla_y;
  j["gn_LevelZoom"] = gn_LevelZoom;
  j["gn_MaxGrilla"] = gn_MaxGrilla;
  j["old_x"] = old_x;
  j["old_y"] = old_y;
  j["p_buf"] = p_buf != nullptr;
  j["p_dlg"] = p_dlg != nullptr;
  j["gu_size"] = gu_size;
  j["gn_RangoPaleta"] = gn_RangoPaleta;
  j["gn_RangoFractal"] = gn_RangoFractal;
  if (gpf_fractal == nullptr) j["gpf_fractal"] = nullptr;
  else if (gpf_fractal == &Mandelbrot) j["gpf_fractal"] = "Mandelbrot";
  else j["gpf_fractal"] = "unknown";
  j["gs_fractal"] = std::string(gs_fractal, strnlen(gs_fractal, sizeof gs_fractal));
  json palette = json::array();
  for (const auto& c : model::state().palette) palette.push_back({c.r, c.g, c.b});
  j["palette"] = palette;
  return j;
}

bool write_json(const std::string& path, bool exited, int exit_status, std::string& error) {
  nlohmann::json j = state_json();
  j["exited"] = exited;
  j["exit_status"] = exit_status;
  // The default number output is the shortest text that reads back as the same double.
  // Bytes that are not UTF-8 (a code page 437 name) must not make the dump throw.
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    error = io_error(path);
    return false;
  }
  out << text << '\n';
  out.close();
  if (!out) {
    error = io_error(path);
    return false;
  }
  return true;
}

}  // namespace dump
