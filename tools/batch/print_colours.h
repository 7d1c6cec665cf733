// How the batch tools colour a view: palette entries from escape steps, the 16 colours of a
// generated palette, and supersampled pixels averaged into RGB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ondas_color.h"
#include "png_writer.h"
#include "view_input.h"

// Entry 0 black, entries 1 to 15 from the colour waves, as the window shows them. Turned by
// `turn` steps of the palette animation's rotation, entry k shows the wave colour of entry
// (k - 1 + turn) % 15 + 1; turn 0 is the palette as generated.
png_io::Palette generated_palette(const ValoresPaleta& waves, int turn = 0);

// The colours a view is drawn in, turned alike: those a capture was shown with; the default
// colour table when its waves were never generated (all 0: the explorer shows that table
// until a palette is generated); else its waves'.
png_io::Palette view_palette(const InputView& view, int turn = 0);

// The palette entry of a point that escaped after s steps (index s, 0 .. limit) in colouring
// style `style`; 0 for index 0.
std::vector<uint8_t> entries_of_steps(int limit, int style);

// Each output pixel the rounded average of the n x n computed pixels it stands for, as 8-bit
// RGB: `rows` output rows of `width` pixels from rows * n rows of entries `stride` bytes apart.
void average(const uint8_t* entries, size_t stride, int width, int rows, int n,
             const png_io::Palette& palette, uint8_t* rgb);
