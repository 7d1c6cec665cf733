#include "pieces.h"

#include <algorithm>
#include <cstdio>

#include "batch_tool.h"
#include "tool_options.h"

namespace pieces {

Piece piece_value(const std::string& text, int max_count) {
  const auto slash = text.find('/');
  long i = 0, k = 0;
  if (slash == std::string::npos || !tool_options::parse_count(text.substr(0, slash), 1, max_count, i) ||
      !tool_options::parse_count(text.substr(slash + 1), 1, max_count, k) || i > k)
    batch_tool::refuse(batch_tool::kBadOption, "bad piece '" + text + "': I/K with 1 <= I <= K <= " +
                                                   std::to_string(max_count));
  return {static_cast<int>(i), static_cast<int>(k)};
}

namespace {

// The steps of one point: until it escapes, reaches the limit, or comes back exactly to the z
// it had at the last power-of-two step, as the renderer's kernels let such points go early.
int64_t point_cost(double cx, double cy, int limit) {
  double x = 0, y = 0, saved_x = 0, saved_y = 0;
  int checkpoint = 1;
  for (int n = 1; n <= limit; ++n) {
    const double t = x * x - y * y + cx;
    y = x * y * 2.0 + cy;
    x = t;
    if (x * x + y * y >= 4.0 || (x == saved_x && y == saved_y)) return n;
    if (n == checkpoint) {
      saved_x = x, saved_y = y;
      checkpoint *= 2;
    }
  }
  return limit;
}

}  // namespace

int64_t sample_cost(double x1, double y1, double x2, double y2, int limit, int columns, int rows) {
  const double step_x = columns > 1 ? (x2 - x1) / (columns - 1) : 0;
  const double step_y = rows > 1 ? (y2 - y1) / (rows - 1) : 0;
  int64_t cost = 0;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) cost += point_cost(x1 + c * step_x, y2 - r * step_y, limit);
  return cost;
}

std::vector<size_t> split(const std::vector<int64_t>& costs, int count) {
  const size_t units = costs.size();
  // Every unit costs one more, so that free units still spread.
  std::vector<int64_t> running(units + 1, 0);
  for (size_t u = 0; u < units; ++u) running[u + 1] = running[u] + costs[u] + 1;
  std::vector<size_t> bounds(count + 1, 0);
  bounds[count] = units;
  for (int i = 1; i < count; ++i) {
    // The bound whose running cost is nearest to i / count of the total, in integers.
    const int64_t total = running[units];
    const int64_t whole = total / count * i + total % count * i / count;
    size_t b = static_cast<size_t>(std::lower_bound(running.begin(), running.end(), whole) - running.begin());
    if (b > 0 && b <= units && whole - running[b - 1] < running[b] - whole) --b;  // the nearer bound
    b = std::clamp(b, bounds[i - 1] + 1, units - (count - i));
    bounds[i] = b;
  }
  return bounds;
}

std::string identity(const std::string& description) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : description) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace pieces
