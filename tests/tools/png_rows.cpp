// Decodes every row of a PNG of any size with libpng, keeping one row at a time, and says what
// it found, with a digest of the colours shown: for checking by hand the prints too large for
// the suite, and for telling whether two files show the same picture, however compressed.
//   cardiolux_png_rows FILE.png
#include <cstdint>
#include <cstdio>

#include "decoded_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cardiolux_png_rows FILE.png\n", stderr);
    return 2;
  }
  DecodedPng png;
  png_uint_32 rows = 0;
  uint64_t digest = 14695981039346656037ull;  // FNV-1a
  const bool ok = stream_png(argv[1], png, [&](png_uint_32, const uint8_t* colours, size_t bytes) {
    ++rows;
    for (size_t i = 0; i < bytes; ++i) digest = (digest ^ colours[i]) * 1099511628211ull;
  });
  std::printf("%s: %ux%u, bit depth %d, colour type %d, %u rows decoded%s, colours %016llx\n", argv[1],
              png.width, png.height, png.bit_depth, png.color_type, rows, ok ? "" : ", then a fault",
              static_cast<unsigned long long>(digest));
  return ok && rows == png.height ? 0 : 1;
}
