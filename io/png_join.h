// The join of a print's pieces (png_pieces.h) into the PNG one machine writes. Each piece is
// checked whole before its bytes are trusted: its header against the picture's head, every
// chunk's length against what the piece's rows can take and the bytes the file has, and its
// image data inflated, so that its rows are there, as many as its header says, with the check
// value and length its end chunk gives.
#pragma once

#include <string>
#include <vector>

namespace png_io {

// Joins the pieces, given in any order, into the PNG `out` (through a SafeFile). Refuses,
// writing nothing, a piece that is missing, given twice, of another picture, damaged or no
// piece at all; the refusal names the piece.
bool join_pieces(const std::string& out, const std::vector<std::string>& paths, std::string& error);

}  // namespace png_io
