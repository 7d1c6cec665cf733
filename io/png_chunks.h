// PNG's chunk layout, for the PNG writer and the join of a print's pieces (which lays its own
// chunks out the same way): a 4-byte big-endian length, a 4-byte type, the data, the CRC-32
// of type and data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace png_io {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A 4-byte big-endian number, into `out`.
void put32(std::vector<uint8_t>& out, uint32_t v);
// What comes before a chunk's data: its length and type.
void put_chunk_head(std::vector<uint8_t>& out, const char* type, size_t size);
// The check value that follows a chunk's data.
uint32_t chunk_crc(const char* type, const uint8_t* data, size_t size);
// A whole chunk, into `out`.
void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size);

}  // namespace png_io
