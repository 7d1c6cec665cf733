// Decodes every row of a PNG of any size with libpng, keeping one row at a time, and says what
// it found: for checking by hand the prints too large for the suite.
//   cardiolux_png_rows FILE.png
#include <cstdio>

#include "decoded_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cardiolux_png_rows FILE.png\n", stderr);
    return 2;
  }
  DecodedPng png;
  png_uint_32 rows = 0;
  const bool ok = stream_png(argv[1], png, [&](png_uint_32, const uint8_t*, size_t) { ++rows; });
  std::printf("%s: %ux%u, bit depth %d, colour type %d, %u rows decoded%s\n", argv[1], png.width, png.height,
              png.bit_depth, png.color_type, rows, ok ? "" : ", then a fault");
  return ok && rows == png.height ? 0 : 1;
}
