#include "png_pieces.h"

#include <cstring>

#include "png_chunks.h"

namespace png_io {

std::vector<uint8_t> piece_header(const PieceHeader& h) {
  std::vector<uint8_t> out(1 + h.identity.size());
  // The length has one byte, so the identity must be 1 to 255 bytes long for read_start() to take
  // it back.
  out[0] = static_cast<uint8_t>(h.identity.size());
  std::memcpy(out.data() + 1, h.identity.data(), h.identity.size());
  for (int v : {h.index, h.count, h.first_row, h.end_row, h.height}) put32(out, static_cast<uint32_t>(v));
  return out;
}

}  // namespace png_io
