// A movie made in pieces, joined by copying the pieces' coded frames (no encoding): each
// piece carries a label that says which movie it belongs to and which of its frames it
// holds, the join reads the order from the labels and gives every frame its timestamp from
// its index in the whole movie, so the timestamps rise evenly whatever the pieces held.
#pragma once

#include <string>
#include <vector>

struct MoviePieceLabel {
  std::string identity;  // of the movie's views and options
  int index = 0, count = 0;
  long first = 0, last = 0;  // the frames the piece holds, counted from 0
  long frames = 0;           // the whole movie's
  int fps = 0;
};

// "cardiolux-movie IDENTITY piece I/K frames A-B of N at F fps"
std::string label_text(const MoviePieceLabel& label);
bool parse_label(const std::string& text, MoviePieceLabel& label);

// Joins the pieces, given in any order, into `out` (its container from its name; pieces in
// MPEG-TS join into MPEG-TS, the others into MP4, Matroska or WebM as their codec allows).
// Refuses, writing nothing, a piece that is missing, given twice, of another movie, damaged
// or no piece of a movie at all.
bool join_movie(const std::string& out, const std::vector<std::string>& pieces, std::string& error);
