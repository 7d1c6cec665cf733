// What zlib does for every native writer: the Adler-32 of two pieces combined, and the CRCs.
#include <zlib.h>

#include "compression.h"

namespace compression {

uint32_t adler32_combine(uint32_t first, uint32_t second, size_t second_size) {
  return static_cast<uint32_t>(::adler32_combine(first, second, static_cast<z_off_t>(second_size)));
}

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size) {
  return size == 0 ? crc : static_cast<uint32_t>(::crc32_z(crc, data, size));  // a null buffer would reset it
}

}  // namespace compression
