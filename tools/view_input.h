// The view of a fractal slot file or of a capture, as the batch tools read it: through the
// explorer's own slot parser, refused as the explorer refuses it.
#pragma once

#include <string>

#include "contenido_slot.h"

// A capture is recognised by the PNG signature and read from its text chunk; anything else is
// read as a fractal file. False with the reason when the file cannot be read or is refused.
bool read_view(const std::string& path, ValoresFractal& v, std::string& error);
// The same for a tool's input: one it cannot use ends the tool as failed.
ValoresFractal input_view(const std::string& path);
