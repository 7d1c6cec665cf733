// The screen of the drawing model written out: as a PNG through the palette, as the window
// shows it, or as the palette entry numbers in a PGM.
#pragma once

#include <string>

#include "png_writer.h"

namespace screen_files {

// The screen as a 4-bit indexed PNG 640x480, its 16 palette entries as the window shows them,
// with optional tEXt chunks. On failure returns false and says why; `failure`, when given, gets
// the errno of the system call that failed (0 when none did: a bad text key).
bool write_png(const std::string& path, const png_io::TextChunks& text, std::string& error,
               int* failure = nullptr);

// The palette entry numbers as a binary PGM with maxval 15.
bool write_pgm(const std::string& path, std::string& error);

}  // namespace screen_files
