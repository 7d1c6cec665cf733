// The PNG reader on the fuzzer's seeds and findings: every text chunk kind, pictures cut short,
// chunks longer than the file, texts that inflate far, sides past every bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../fuzz/png_reader_oracle.h"
#include "files.h"

namespace {

TEST(PngReader, EveryCorpusInputIsReadCoherently) {
  const std::filesystem::path dir = std::filesystem::path(CARDIOLUX_SOURCE_DIR) / "tests/corpus/png";
  int inputs = 0, with_view = 0, whole = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = files::read(entry.path());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_TRUE(png_reader_oracle::coherent(data, bytes.size())) << entry.path().filename();
    png_io::Summary s;
    std::string reason;
    if (png_io::read_summary(data, bytes.size(), true, s, reason)) {
      ++whole;
      for (const auto& [key, value] : s.text) with_view += key == "Cardiolux fractal" && value.rfind("MANDELBROT\r\n", 0) == 0;
    }
    ++inputs;
  }
  EXPECT_GE(inputs, 13);
  EXPECT_GE(whole, 6) << "the sound seeds read to their end";
  EXPECT_GE(with_view, 8) << "the view found in tEXt, zTXt and both kinds of iTXt";
}

}  // namespace
