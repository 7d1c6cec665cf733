#include "png_chunks.h"

#include "compression.h"

namespace png_io {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk_head(std::vector<uint8_t>& out, const char* type, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  out.insert(out.end(), type, type + 4);
}

uint32_t chunk_crc(const char* type, const uint8_t* data, size_t size) {
  return compression::crc32(compression::crc32(0, reinterpret_cast<const uint8_t*>(type), 4), data, size);
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put_chunk_head(out, type, size);
  out.insert(out.end(), data, data + size);
  put32(out, chunk_crc(type, data, size));
}

}  // namespace png_io
