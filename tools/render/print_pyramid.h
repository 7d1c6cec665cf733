// A print drawn as a DZI pyramid in bounded memory, whatever its size. The full level is
// drawn in blocks of 254 * 2^j pixels a side (with a margin of 2^(j+1) pixels computed twice,
// for the tiles' overlap and the averages at the blocks' edges), block by block in rows; each
// block makes the tiles of the j + 1 levels from the full size down, and the level below them
// (127 x 127 pixels a block) gathers into rows that make the remaining levels down to 1 x 1.
// j is chosen so that the rows a block keeps and the rows of those smaller levels together
// stay small.
#pragma once

#include "picture_bands.h"
#include "pyramid_files.h"

// Draws `bands`' picture into `files`' tiles; a bar shows the full-size tiles done.
void print_pyramid(PictureBands& bands, PyramidFiles& files);
// The same in blocks of 254 * 2^halvings pixels a side: any halvings below the top level gives
// the same tiles, only the memory and the work repeated in the margins differ.
void print_pyramid(PictureBands& bands, PyramidFiles& files, int halvings);
// The j that print_pyramid chooses for a layout.
int block_halvings(const dzi::Layout& layout, int pixel_bytes);
