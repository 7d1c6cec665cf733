#include "decoded_png.h"

#include <cstdio>

bool read_png(const std::string& path, DecodedPng& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.bit_depth, &out.color_type, nullptr,
               nullptr, nullptr);
  png_set_expand(png);  // the colours a viewer shows: a palette picture as 8-bit RGB
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  out.rows.assign(out.height, std::vector<uint8_t>(row_bytes));
  for (auto& row : out.rows) png_read_row(png, row.data(), nullptr);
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
