// How the batch tools split their work into pieces: the bounds, the cost estimate, the piece
// option and the identities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_tool.h"
#include "pieces.h"

namespace {

// Bounds are unit indexes, one more than there are pieces: piece i covers bounds[i] up to, but not
// including, bounds[i + 1]. An inner bound goes where the running cost is nearest its even share,
// as long as each piece keeps a unit. In "cheap then dear" the total is 46 and half is 23; the
// running cost is 6 after six units and 26 after seven, so the bound is 7.
TEST(Pieces, TheBoundsSplitTheRunningCostEvenlyAndGiveEveryPieceAUnit) {
  struct Case {
    const char* name;
    std::vector<int64_t> costs;
    int count;
    std::vector<size_t> bounds;
  };
  const Case cases[] = {
      {"equal units", {10, 10, 10, 10, 10, 10}, 3, {0, 2, 4, 6}},
      {"cheap then dear", {1, 1, 1, 1, 1, 1, 20, 20}, 2, {0, 7, 8}},
      {"one dear unit still leaves a unit to each", {0, 1000, 0, 0}, 4, {0, 1, 2, 3, 4}},
      {"free units spread", {0, 0, 0, 0, 0, 0}, 2, {0, 3, 6}},
      {"one piece", {5, 7, 9}, 1, {0, 3}},
      {"as many pieces as units", {3, 1, 4}, 3, {0, 1, 2, 3}},
      {"the nearer bound", {10, 10, 10, 100}, 2, {0, 3, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces::split(c.costs, c.count), c.bounds) << c.name;
}

// The sampled points add up their steps, each capped at limit: a 4 by 3 grid that escapes at once
// costs 12, and c = -0.75 costs its whole limit, 7.
TEST(Pieces, TheCostIsTheStepsOfTheSampledPointsUntilTheyEscapeOrCycle) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    int limit, columns, rows;
    int64_t cost;
  };
  const Case cases[] = {
      {"every point escapes at the first step", 10, 10, 20, 20, 100, 4, 3, 4 * 3},
      {"both edges are sampled", 2.5, 0, 10, 0, 50, 2, 1, 2},
      {"c = 0 stays at z = 0: a cycle at once", 0, 0, 0, 0, 100, 1, 1, 1},
      {"c = -1 cycles -1, 0: seen at step 4", -1, 0, -1, 0, 100, 1, 1, 4},
      {"c = -0.75 neither escapes nor cycles soon", -0.75, 0, -0.75, 0, 7, 1, 1, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces::sample_cost(c.x1, c.y1, c.x2, c.y2, c.limit, c.columns, c.rows), c.cost) << c.name;
}

TEST(Pieces, ThePieceOptionIsReadOrRefused) {
  // Turns both outcomes into text, so that accepted and refused options share one table.
  auto piece = [](const std::string& text) {
    try {
      // 100 is the highest count allowed, so 100/100 passes and 1/101 does not. Indexes start at
      // 1, which rules out 0/4.
      const pieces::Piece p = pieces::piece_value(text, 100);
      return std::to_string(p.index) + "/" + std::to_string(p.count);
    } catch (const batch_tool::Ending& e) {
      return "refused " + std::to_string(e.status);
    }
  };
  const std::pair<const char*, const char*> cases[] = {
      {"1/1", "1/1"},   {"3/4", "3/4"},       {"100/100", "100/100"}, {"0/4", "refused 2"},
      {"5/4", "refused 2"}, {"1/101", "refused 2"}, {"1/", "refused 2"},    {"/4", "refused 2"},
      {"-1/4", "refused 2"}, {"1/4/5", "refused 2"}, {"1 /4", "refused 2"}, {"", "refused 2"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(piece(text), want) << text;
}

TEST(Pieces, IdentitiesAreSixteenHexDigitsThatTellDescriptionsApart) {
  const std::string a = pieces::identity("x1=-2.5 size=640x480"), b = pieces::identity("x1=-2.5 size=640x482");
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  // A second call with the same text must give the same identity.
  EXPECT_EQ(a, pieces::identity("x1=-2.5 size=640x480"));
}

}  // namespace
