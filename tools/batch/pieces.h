// How a movie or a print is split into pieces that many machines draw apart and one join puts
// together. Every piece works the split out alone, the same way on any machine and thread
// count: from a cheap estimate of each unit's cost (a frame, a band of rows): the steps of the
// plain iteration on a coarse grid of points, in integers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pieces {

struct Piece {
  int index = 0;  // 1 .. count; 0 when the run is no piece
  int count = 0;
};

// "I/K" with 1 <= I <= K <= max_count, refused with the bad-option status.
Piece piece_value(const std::string& text, int max_count);

// The steps of a coarse grid of columns x rows points over x1..x2, y1..y2 (both edges
// included): each point's until it escapes, reaches `limit`, or is seen to cycle.
int64_t sample_cost(double x1, double y1, double x2, double y2, int limit, int columns, int rows);

// Where the units 0 .. costs.size() - 1 are split for `count` pieces (count <= units): piece
// i (1 .. count) takes units bounds[i - 1] .. bounds[i] - 1, at least one each, the running
// cost crossing i / count of the total at each bound.
std::vector<size_t> split(const std::vector<int64_t>& costs, int count);

// The identity of a movie or a print, as 16 hexadecimal digits: a piece carries it, and a
// join refuses pieces whose identities differ.
std::string identity(const std::string& description);

}  // namespace pieces
