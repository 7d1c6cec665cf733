// A movie in pieces: the frames a piece draws, split by the estimated cost of each frame, and
// the label that tells the join which movie the piece belongs to and where it goes.
#pragma once

#include "frame_path.h"
#include "movie_options.h"
#include "video_join.h"
#include "view_input.h"

// Piece o.piece of the movie from `from` to `to` along `path`.
MoviePieceLabel movie_piece(const Options& o, const InputView& from, const InputView& to, const FramePath& path);
