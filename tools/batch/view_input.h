// The view of a fractal slot file or of a capture, as the batch tools read it: through the
// explorer's own slot parser, refused as the explorer refuses it, unless its edges carry more
// than the explorer reads (longer lines, or with --deep digits beyond a double's), when it is
// read in high precision.
#pragma once

#include <memory>
#include <string>

#include "contenido_slot.h"
#include "deep_view.h"
#include "png_writer.h"

struct InputView {
  ValoresFractal v;  // with the edges rounded to doubles when the view is deep
  std::shared_ptr<const deep::View> deep;  // set when the view is drawn in high precision
  std::shared_ptr<const png_io::Palette> shown;  // a capture's 16 colours, as it was shown
};

// A capture is recognised by the PNG signature and read from its text chunk, with the palette
// it was shown in; anything else is read as a fractal file. Read in high precision with `deep`, or when the explorer refuses the
// file only because an edge's line is longer than it reads: every other line must pass the
// explorer's tests, and the edges must be finite and in order. False with the reason when the
// file cannot be read or is refused.
bool read_view(const std::string& path, bool deep, InputView& view, std::string& error);
// The same for a tool's input: one it cannot use ends the tool as failed.
InputView input_view(const std::string& path, bool deep);

// The twelve lines of the view's fractal file, its edges with every digit when it is deep.
std::string view_text(const InputView& view);
