#include "decoded_png.h"

#include <cstdio>

bool stream_png(const std::string& path, DecodedPng& out,
                const std::function<void(png_uint_32 y, const uint8_t* colours, size_t bytes)>& row) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> colours;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // Pictures as wide as the batch renderer writes them.
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.bit_depth, &out.color_type, nullptr,
               nullptr, nullptr);
  png_set_expand(png);  // the colours a viewer shows: a palette picture as 8-bit RGB
  png_read_update_info(png, info);
  colours.resize(png_get_rowbytes(png, info));
  for (png_uint_32 y = 0; y < out.height; ++y) {
    png_read_row(png, colours.data(), nullptr);
    row(y, colours.data(), colours.size());
  }
  png_read_end(png, info);
  png_textp text = nullptr;
  const int count = png_get_text(png, info, &text, nullptr);
  for (int i = 0; i < count; ++i)  // iTXt chunks keep their length in itxt_length
    out.text[text[i].key] =
        std::string(text[i].text, text[i].compression > 0 ? text[i].itxt_length : text[i].text_length);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

bool read_png(const std::string& path, DecodedPng& out) {
  out.rows.clear();
  return stream_png(path, out, [&](png_uint_32, const uint8_t* colours, size_t bytes) {
    out.rows.emplace_back(colours, colours + bytes);
  });
}

std::string shown_picture(const std::string& path) {
  DecodedPng png;
  if (!read_png(path, png)) return "";
  std::string shown = std::to_string(png.width) + "x" + std::to_string(png.height) + " depth " +
                      std::to_string(png.bit_depth) + " type " + std::to_string(png.color_type) + "\n";
  for (const auto& [key, value] : png.text) shown += key + "=" + value + "\n";
  for (const auto& row : png.rows) shown.append(row.begin(), row.end());
  return shown;
}
