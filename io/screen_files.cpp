/*
 * Copies the drawing model's screen, as it stands at the call, into a PNG or PGM writer. Open,
 * write and finish are chained with &&, so the first failure skips the later steps and leaves its
 * text in error.
 */
#include "screen_files.h"

#include "model.h"
#include "pgm_writer.h"

namespace screen_files {
namespace {

// The palette as the window shows it: each 6-bit component expanded to 8 bits.
png_io::Palette window_palette() {
  png_io::Palette palette;
  for (int i = 0; i < 16; ++i) {
    const model::Rgb6 c = model::state().palette[i];
    palette[i] = {model::expand6(c.r), model::expand6(c.g), model::expand6(c.b)};
  }
  return palette;
}

}  // namespace

bool write_png(const std::string& path, const png_io::TextChunks& text, std::string& error,
               int* failure) {
  png_io::Writer writer;
  const auto& pixels = model::state().pixels;
  const bool ok =
      writer.open_indexed(path, model::kWidth, model::kHeight, window_palette(), text, error) &&
      writer.write_rows(pixels.data(), model::kHeight, error) && writer.finish(error);
  // The writer is asked for its errno only after a failure; success stores 0, so a stale value in
  // the caller's variable never survives.
  if (failure) *failure = ok ? 0 : writer.failure();
  return ok;
}

bool write_pgm(const std::string& path, std::string& error) {
  PgmWriter pgm;
  const auto& pixels = model::state().pixels;
  return pgm.open(path, model::kWidth, model::kHeight, error) &&
         pgm.write(pixels.data(), pixels.size(), error) && pgm.finish(error);
}

}  // namespace screen_files
