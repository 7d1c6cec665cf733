// Bands deflated and summed by ISA-L (the sums' combination and the CRCs are zlib's,
// compression_zlib_sums.cpp).
#include <isa-l/igzip_lib.h>

#include <memory>

#include "compression.h"

namespace compression {
namespace {

// ISA-L's level 1: as small as zlib's level 3 on these pictures (palette entries in runs) at
// a tenth of its time, which is what a print spends beside its drawing.
constexpr int kLevel = 1;

// A thread's deflate state, reset for each band rather than made anew.
class Deflater {
 public:
  Deflater() : level_buffer_(new uint8_t[ISAL_DEF_LVL1_DEFAULT]) {}

  bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
    isal_deflate_init(&z_);
    z_.level = kLevel;
    z_.level_buf = level_buffer_.get();
    z_.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    z_.end_of_stream = last ? 1 : 0;
    z_.flush = last ? NO_FLUSH : SYNC_FLUSH;
    z_.next_in = const_cast<uint8_t*>(input);
    z_.avail_in = static_cast<uint32_t>(size);
    out.resize(size / 4 + 1024);  // grown when too little: what it was last stays
    for (;;) {
      z_.next_out = out.data() + z_.total_out;
      z_.avail_out = static_cast<uint32_t>(out.size() - z_.total_out);
      if (isal_deflate(&z_) != COMP_OK) return false;
      const bool ended = last ? z_.internal_state.state == ZSTATE_END : z_.internal_state.state == ZSTATE_NEW_HDR;
      if (z_.avail_in == 0 && ended) break;
      out.resize(out.size() * 2);
    }
    out.resize(z_.total_out);
    return true;
  }

 private:
  isal_zstream z_{};
  std::unique_ptr<uint8_t[]> level_buffer_;
};

}  // namespace

bool band(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
  thread_local Deflater deflater;
  return deflater.band(input, size, last, out);
}

uint32_t adler32(const uint8_t* data, size_t size) { return isal_adler32(1, data, size); }

}  // namespace compression
