/*
 * Compresses a band in memory as raw deflate through zlib, and wraps zlib's own Adler-32 and
 * CRC-32 functions.
 */
#include <zlib.h>

#include "compression.h"

namespace compression {
namespace {

constexpr int kLevel = 3;

}  // namespace

std::vector<uint8_t> band(const std::vector<uint8_t>& input, bool last) {
  std::vector<uint8_t> out;
  z_stream z{};
  // Negative window bits give raw deflate, without the zlib header and trailer, so that bands can
  // be laid end to end in one stream.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
  out.resize(deflateBound(&z, input.size()) + 16);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    const int status = ::deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // In a sync flush, room left in the output shows that the flush is complete; a full buffer may
    // leave bytes pending, so it grows and the call is repeated.
    if (status == Z_STREAM_END || (!last && status == Z_OK && z.avail_out > 0)) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      out.clear();
      deflateEnd(&z);
      return out;
    }
    out.resize(out.size() * 2);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t adler32(const uint8_t* data, size_t size) {
  // With a null buffer zlib's adler32 returns the starting value, 1.
  return static_cast<uint32_t>(::adler32_z(::adler32(0, nullptr, 0), data, size));
}

uint32_t adler32_combine(uint32_t first, uint32_t second, size_t second_size) {
  return static_cast<uint32_t>(::adler32_combine(first, second, static_cast<z_off_t>(second_size)));
}

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size) {
  return size == 0 ? crc : static_cast<uint32_t>(::crc32_z(crc, data, size));  // a null buffer would reset it
}

}  // namespace compression
