#include "screen_files.h"

#include "model.h"
#include "pgm_writer.h"

namespace screen_files {
namespace {

// The screen's row y through the palette, as 8-bit RGB.
void screen_row(int y, uint8_t* rgb) {
  const model::State& s = model::state();
  for (int x = 0; x < model::kWidth; ++x) {
    const model::Rgb6 c = s.palette[s.pixels[y * model::kWidth + x] & 15];
    rgb[x * 3 + 0] = model::expand6(c.r);
    rgb[x * 3 + 1] = model::expand6(c.g);
    rgb[x * 3 + 2] = model::expand6(c.b);
  }
}

}  // namespace

bool write_png(const std::string& path, const png_io::TextChunks& text, std::string& error) {
  png_io::Writer writer;
  if (!writer.open(path, model::kWidth, model::kHeight, text, error)) return false;
  uint8_t row[model::kWidth * 3];
  for (int y = 0; y < model::kHeight; ++y) {
    screen_row(y, row);
    if (!writer.write_row(row, error)) return false;
  }
  return writer.finish(error);
}

bool write_pgm(const std::string& path, std::string& error) {
  PgmWriter pgm;
  const auto& pixels = model::state().pixels;
  return pgm.open(path, model::kWidth, model::kHeight, error) &&
         pgm.write(pixels.data(), pixels.size(), error) && pgm.finish(error);
}

}  // namespace screen_files
