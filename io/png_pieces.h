// A print in pieces: each piece holds some bands of the PNG's rows already compressed, so a
// join only copies them and works out the zlib stream's check value from the pieces' own.
//
// A piece file is PNG-like: an 8-byte signature "\x89CLXP\r\n\x1a", then chunks laid out as
// PNG's (a 4-byte big-endian length, a 4-byte type, the data, the CRC-32 of type and data):
//   pcHD  the identity's length (1 byte) and bytes, then as 4-byte big-endian numbers the
//         piece's index I (1 .. K), the count K, its first row, its end row (one past its
//         last) and the picture's height;
//   pcPN  the whole PNG's bytes before its image data (signature, IHDR, PLTE, tEXt, and the
//         IDAT of the zlib header), the same in every piece;
//   IDAT  one per band, exactly as the whole PNG holds it: each band is an independent run
//         of deflate blocks ending at a byte boundary (a sync flush; the last piece's last
//         band ends the stream);
//   pcND  the Adler-32 of the piece's filtered rows (4 bytes) and their length (8 bytes).
// The join writes pcPN of piece 1, every piece's IDATs in piece order, an IDAT holding the
// Adler-32 of the whole (zlib's adler32_combine of the pieces') and IEND: the PNG one machine
// writes, its chunks laid out alike, as long as the pieces' rows start at the bands' edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_io {

constexpr uint8_t kPieceSignature[8] = {0x89, 'C', 'L', 'X', 'P', '\r', '\n', 0x1A};
constexpr const char* kPieceHeader = "pcHD";
constexpr const char* kPieceHead = "pcPN";
constexpr const char* kPieceEnd = "pcND";

struct PieceHeader {
  std::string identity;
  int index, count, first_row, end_row, height;
};
std::vector<uint8_t> piece_header(const PieceHeader& h);

}  // namespace png_io
