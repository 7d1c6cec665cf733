// The compression under the PNG writer: raw deflate of one band and the check values of the
// zlib stream and the PNG chunks. Natively ISA-L deflates and sums, or zlib where ISA-L is not
// at hand (zlib combines the sums and makes the chunks' CRCs either way); in the web build
// bands are stored uncompressed, which every decoder reads the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace compression {

// One band of `size` bytes into `out`, whose storage is used again: it ends on a byte
// boundary (a sync flush), so the next band's blocks can follow; the last band ends the
// stream. False on failure.
bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out);

uint32_t adler32(const uint8_t* data, size_t size);
// The Adler-32 of two pieces one after the other, from theirs and the second one's length.
uint32_t adler32_combine(uint32_t first, uint32_t second, size_t second_size);
uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size);  // crc 0 to start

}  // namespace compression
