// The PNG writer read back by libpng: bands joined into one stream, both kinds of picture.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "decoded_png.h"
#include "files.h"
#include "png_writer.h"

namespace {

// The red ramp alone makes all 16 colours distinct, so a wrong entry shows as a wrong colour.
png_io::Palette test_palette() {
  png_io::Palette p;
  for (int i = 0; i < 16; ++i) p[i] = {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 7)};
  return p;
}

// The x * y term changes the pattern from one row to the next, so swapped neighbours show; % 16
// keeps the entry within the palette.
uint8_t entry_at(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3 + x * y) % 16); }

TEST(PngWriter, ABigPaletteBandByBandDecodesToItsColours) {
  // An odd width, bands with padded rows, enough of them that the threads take part.
  files::TempDir dir;
  constexpr int kWidth = 3001, kHeight = 1500, kBand = 256;
  // Seven padding bytes follow the 3001 entries of each row; a writer that ignored the stride
  // would take them for pixels and slant the picture.
  const size_t stride = 3008;
  const png_io::Palette palette = test_palette();
  png_io::Writer png;
  std::string error;
  ASSERT_TRUE(png.open_indexed(dir / "big.png", kWidth, kHeight, palette, {{"Comment", "bands"}}, error)) << error;
  std::vector<uint8_t> band(stride * kBand);
  for (int top = 0; top < kHeight; top += kBand) {
    // 1500 rows make five bands of 256 and a last one of 220.
    const int rows = std::min(kBand, kHeight - top);
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < kWidth; ++x) band[r * stride + x] = entry_at(x, top + r);
    ASSERT_TRUE(png.write_band(band, rows, stride, error)) << error;
  }
  ASSERT_TRUE(png.finish(error)) << error;

  DecodedPng got;
  ASSERT_TRUE(read_png(dir / "big.png", got));
  // Sixteen colours fit in 4 bits, two pixels to a byte, so the odd width leaves the last byte of
  // each row half used.
  EXPECT_EQ(got.bit_depth, 4);
  EXPECT_EQ(got.color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(got.text["Comment"], "bands");
  ASSERT_EQ(got.height, static_cast<png_uint_32>(kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const png_io::Rgb8 want = palette[entry_at(x, y)];
      const uint8_t* p = &got.rows[y][x * 3];
      ASSERT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b) << x << "," << y;
    }
}

TEST(PngWriter, RgbRowsComeBackExactly) {
  files::TempDir dir;
  constexpr int kWidth = 517, kHeight = 700;
  std::vector<uint8_t> rgb(kWidth * 3 * kHeight);
  // Keeps bits 24 to 31 of the product, which vary from byte to byte, so that a lost or shifted
  // byte is seen.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  png_io::Writer png;
  std::string error;
  ASSERT_TRUE(png.open_rgb(dir / "rgb.png", kWidth, kHeight, {}, error)) << error;
  for (int top = 0; top < kHeight; top += 100)
    ASSERT_TRUE(png.write_rows(&rgb[top * kWidth * 3], 100, error)) << error;
  ASSERT_TRUE(png.finish(error)) << error;
  DecodedPng got;
  ASSERT_TRUE(read_png(dir / "rgb.png", got));
  EXPECT_EQ(got.color_type, PNG_COLOR_TYPE_RGB);
  for (int y = 0; y < kHeight; ++y)
    ASSERT_TRUE(std::equal(got.rows[y].begin(), got.rows[y].end(), &rgb[y * kWidth * 3])) << "row " << y;
}

TEST(PngWriter, APictureLeftUnfinishedLeavesNothing) {
  files::TempDir dir;
  std::string error;
  {
    // The inner block ends the writer's life before the directory is checked at the end of the
    // test.
    png_io::Writer png;
    ASSERT_TRUE(png.open_indexed(dir / "half.png", 64, 64, test_palette(), {}, error));
    const std::vector<uint8_t> rows(64 * 32, 3);
    ASSERT_TRUE(png.write_rows(rows.data(), 32, error));
    EXPECT_FALSE(png.finish(error)) << "32 rows of 64";
    EXPECT_FALSE(error.empty());
  }
  {
    png_io::Writer png;
    ASSERT_TRUE(png.open_indexed(dir / "dropped.png", 64, 64, test_palette(), {}, error));
  }  // abandoned
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PngWriter, AWriteFailingOnTheThreadsIsToldAndLeavesNothing) {
  // Rows that hardly compress, so that the file passes its size limit a few bands in, while
  // the writer's threads write it.
  files::TempDir dir;
  constexpr int kWidth = 3000, kBands = 12, kBand = 256;
  // Past the size limit the system sends SIGXFSZ, which ends the process by default; with the
  // signal ignored, the write fails with EFBIG instead.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limit = before;
  // The limit is 1 MiB. At 4 bits a pixel a band is 1500 * 256 = 384,000 bytes, so noise crosses
  // it in the third band of twelve. Only the soft limit drops, because an unprivileged process
  // could not raise a lowered hard limit again.
  limit.rlim_cur = 1 << 20;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string error;
  bool written = true;
  int failure = 0;
  {
    png_io::Writer png;
    written = png.open_indexed(dir / "big.png", kWidth, kBand * kBands, test_palette(), {}, error);
    std::vector<uint8_t> band(kWidth * kBand);
    uint32_t noise = 1;
    for (int b = 0; written && b < kBands; ++b) {
      for (uint8_t& e : band) e = static_cast<uint8_t>((noise = noise * 1664525u + 1013904223u) >> 28);
      // A failed band ends the loop and skips finish(), so error still holds the message of that
      // failure.
      written = png.write_band(band, kBand, kWidth, error);
    }
    written = written && png.finish(error);
    failure = png.failure();
  }
  // The limit and the signal handler belong to the whole process, so both go back before the
  // checks and before other tests run.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(failure, EFBIG);
  EXPECT_EQ(error, dir / "big.png" + ": File too large");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
