// libFuzzer target: any bytes as a PNG whose text chunks are read (captures and frames are the
// tools' inputs).
#include <cstddef>
#include <cstdint>

#include "png_reader_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!png_reader_oracle::coherent(data, size)) __builtin_trap();
  return 0;
}
