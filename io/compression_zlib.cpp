// Bands deflated by zlib, where ISA-L is not at hand (its development package for arm64 cannot
// be installed beside the native one): level 3, about ISA-L's level 1 in size on these pictures.
#include <zlib.h>

#include "compression.h"

namespace compression {
namespace {

constexpr int kLevel = 3;

// A thread's deflate state, reset for each band rather than made anew.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    z_.next_in = const_cast<Bytef*>(input);
    z_.avail_in = static_cast<uInt>(size);
    out.resize(deflateBound(&z_, static_cast<uLong>(size)) + 16);  // a sync flush's marker too
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (last ? result != Z_STREAM_END : result != Z_OK || z_.avail_in != 0 || z_.avail_out == 0) return false;
    out.resize(z_.total_out);
    return true;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
  thread_local Deflater deflater;
  return deflater.band(input, size, last, out);
}

uint32_t adler32(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(::adler32_z(1, data, size));
}

}  // namespace compression
