// Pictures and state out of a run: the screen as PNG or PGM, the globals as JSON.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "png_io.h"

namespace dump {

using TextChunks = png_io::TextChunks;

// The screen through the palette as an 8-bit RGB PNG 640x480, with optional tEXt chunks
// (key 1..79 Latin-1 characters). On failure returns false and says why.
bool write_png(const std::string& path, std::string& error);
bool write_png(const std::string& path, const TextChunks& text, std::string& error);

// The palette entry numbers as a binary PGM with maxval 15.
bool write_pgm(const std::string& path, std::string& error);

// Every global of the explorer under its own name, plus "palette".
nlohmann::json state_json();

// state_json() plus "exited" (the program ended by itself) and "exit_status".
bool write_json(const std::string& path, bool exited, int exit_status, std::string& error);

}  // namespace dump
