// A deep view in a fractal file's text: the explorer's twelve lines, the four edges' with every
// digit of the view, on lines longer than the explorer reads (so that it refuses them and the
// deep readers, the batch tools' and deep mode's, take them).
#pragma once

#include <cstddef>
#include <string>

#include "contenido_slot.h"
#include "deep_view.h"
#include "texto_dos.h"

namespace deep_text {

// Lines the deep reader takes at most, in characters: a width far below what it can draw.
constexpr size_t kMaxDeepLine = 1 << 16;
// Lines the explorer reads whole: its buffer of 45 holds 43 characters and the line end.
constexpr size_t kExplorerLine = 43;

// The highest iteration limit a deep file holds: past the explorer's 16-bit one (which deep
// mode's limit box passes), up to this.
constexpr int kMaxLimit = 1 << 24;

enum class Read { refused, not_needed, read };

// The view in high precision: every line but the edges' goes through the explorer's reader as
// it stands, the edges' with values it accepts, and are then read in full (each at the bits
// of the one with the most digits). not_needed when `wanted` is false and no edge's line is
// longer than the explorer reads; refused for a line past kMaxDeepLine, an edge that is no
// number, edges not finite or not in order, a size not finite, or a line the explorer refuses.
// A limit line of more than the explorer's 32767 is read whole, up to kMaxLimit (beyond, the
// file is refused); one up to 32767 as the explorer reads it. On `read`, `v` has the file's
// other values and the edges rounded to doubles.
Read read(TextoDos& file, bool wanted, ValoresFractal& v, deep::View& view);

// The twelve lines of the file of `v` with the edges of `view`, every digit.
std::string text(const ValoresFractal& v, const deep::View& view);

}  // namespace deep_text
