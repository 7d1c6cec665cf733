/*
 * Checks the zoom grid, a frame drawn over the picture, and the step that turns its position into
 * a new view. The grid's state is global: level, column, row, saved area and view limits. Some
 * tests therefore open a fresh screen, set those variables and call the grid functions directly,
 * while others send a whole key sequence through the explorer. Results are read back from the
 * screen's pixels as well as from the variables, so a frame drawn in the wrong place fails even
 * when the numbers are right.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "explorer.h"
#include "graficos.h"
#include "headless.h"
#include "mandel.h"

namespace {

struct Frame {
  int left, top, right, bottom;
  bool operator==(const Frame& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << "(" << f.left << "," << f.top << ")-(" << f.right << "," << f.bottom << ")";
}

// The bounding box of the entry-14 pixels on an otherwise entry-0 screen.
Frame frame_on_screen() {
  // The box starts inside out, so the first matching pixel sets all four sides; with no such pixel
  // it comes back unchanged and equals no expected frame.
  Frame f{640, 480, -1, -1};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (model::pixel(x, y) == 14) {
        f.left = std::min(f.left, x);
        f.top = std::min(f.top, y);
        f.right = std::max(f.right, x);
        f.bottom = std::max(f.bottom, y);
      }
  return f;
}

void show_grid_at(int level, int column, int row) {
  explorer::open_screen();
  gn_LevelZoom = level;
  // The highest column and row for a level: 5, 13, 29 and 61 for levels 1, 2, 4 and 8.
  gn_MaxGrilla = 8 * level - 3;
  gn_Grilla_x = column;
  gn_Grilla_y = row;
  ASSERT_EQ(DibujarGrilla(), 1);
}

TEST(Grilla, FrameFollowsColumnRowAndLevel) {
  struct Case { int level, column, row; Frame frame; };
  // Rows count upwards from the bottom. A frame is 640 / (2 * level) pixels wide and a column step
  // is 80 / level, less one pixel except at column 1: level 2, column 13 starts at 12 * 40 - 1 =
  // 479 and ends at 639.
  const Case cases[] = {
      // Level 1, every column (row 3) and every row (column 3).
      {1, 1, 3, {0, 119, 319, 359}},   {1, 2, 3, {79, 119, 399, 359}},
      {1, 3, 3, {159, 119, 479, 359}}, {1, 4, 3, {239, 119, 559, 359}},
      {1, 5, 3, {319, 119, 639, 359}}, {1, 3, 5, {159, 0, 479, 239}},
      {1, 3, 4, {159, 59, 479, 299}},  {1, 3, 2, {159, 179, 479, 419}},
      {1, 3, 1, {159, 239, 479, 479}},
      // Other levels: columns 1, 2 and M with rows 1, 2, M-1 and M.
      {2, 1, 1, {0, 359, 159, 479}},   {2, 2, 2, {39, 329, 199, 449}},
      {2, 13, 12, {479, 29, 639, 149}}, {2, 13, 13, {479, 0, 639, 119}},
      {4, 1, 1, {0, 419, 79, 479}},    {4, 2, 2, {19, 404, 99, 464}},
      {4, 29, 28, {559, 14, 639, 74}}, {4, 29, 29, {559, 0, 639, 59}},
      {8, 1, 1, {0, 449, 39, 479}},    {8, 2, 2, {9, 442, 49, 472}},
      {8, 61, 60, {599, 7, 639, 37}},  {8, 61, 61, {599, 0, 639, 29}},
  };
  for (const Case& c : cases) {
    show_grid_at(c.level, c.column, c.row);
    const Frame f = frame_on_screen();
    EXPECT_EQ(f, c.frame) << "level " << c.level << " column " << c.column << " row " << c.row;
    EXPECT_EQ(model::pixel(f.left + 1, f.top + 1), 15) << "inside is inverted";
    if (f.left > 0) {
      EXPECT_EQ(model::pixel(f.left - 1, f.bottom), 0);
    }
    EXPECT_EQ(old_x, c.frame.left);
    EXPECT_EQ(old_y, c.frame.top);
  }
}

TEST(Grilla, MovesStopAtTheEdgesWithoutRedrawing) {
  struct Case { int column, row; int (*move)(); };
  // Each case stands on an edge and moves outwards; a refused move returns 0.
  const Case cases[] = {{1, 3, GrillaIzquierda}, {5, 3, GrillaDerecha}, {3, 1, GrillaAbajo},
                        {3, 5, GrillaArriba}};
  for (const Case& c : cases) {
    show_grid_at(1, c.column, c.row);
    const explorer::Screen before = explorer::screen();
    EXPECT_EQ(c.move(), 0);
    EXPECT_EQ(explorer::screen(), before);
    EXPECT_EQ(gn_Grilla_x, c.column);
    EXPECT_EQ(gn_Grilla_y, c.row);
  }
  show_grid_at(1, 3, 3);
  EXPECT_EQ(GrillaDerecha(), 1);
  EXPECT_EQ(GrillaArriba(), 1);
  // One step right and one up from (3, 3) is column 4, row 4, as in the table above.
  EXPECT_EQ(frame_on_screen(), (Frame{239, 59, 559, 299}));
}

TEST(Grilla, KeysOnAHiddenGridOnlyShowIt) {
  for (const char* key : {"Z", "Left", "Right", "Up", "Down", "PgUp", "PgDn"}) {
    explorer::run(key);
    EXPECT_EQ(gn_GrillaActiva, 1) << key;
    EXPECT_EQ(gn_Grilla_x, 3);
    EXPECT_EQ(gn_Grilla_y, 3);
    EXPECT_EQ(gn_LevelZoom, 1);
  }
}

TEST(Grilla, LevelChangesKeepTheCentreAndClamp) {
  explorer::run("Z PgUp");
  EXPECT_EQ(gn_LevelZoom, 2);
  EXPECT_EQ(gn_Grilla_x, 7);
  explorer::run("Z PgUp PgUp");
  // Going up a level takes column c to 2c + 1, which keeps the centre: 3 of 5, 7 of 13, 15 of 29,
  // 31 of 61.
  EXPECT_EQ(gn_Grilla_x, 15);
  explorer::run("Z PgUp PgUp PgUp PgUp");
  EXPECT_EQ(gn_LevelZoom, 8);
  EXPECT_EQ(gn_Grilla_x, 31);
  EXPECT_EQ(gn_MaxGrilla, 61);
  explorer::run("Z PgUp PgUp PgUp PgDn PgDn PgDn PgDn");
  EXPECT_EQ(gn_LevelZoom, 1);
  EXPECT_EQ(gn_Grilla_x, 3);
  EXPECT_EQ(gn_Grilla_y, 3);
  EXPECT_EQ(gn_MaxGrilla, 5);

  struct Case { int column, expected; };
  // Undoing 2c + 1 takes column 1 to 0 and column 13 to 6, both outside 1 to 5, so they are
  // clamped; 12 gives 5.5, which drops to 5.
  for (const Case& c : {Case{1, 1}, Case{12, 5}, Case{13, 5}}) {
    show_grid_at(2, c.column, c.column);
    DisminuirZoom();
    EXPECT_EQ(gn_Grilla_x, c.expected) << c.column;
    EXPECT_EQ(gn_Grilla_y, c.expected);
  }
}

TEST(Grilla, ShowingMovingAndHidingPutsBackEveryPixel) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();
  explorer::run("Z Left Left Up PgUp Right Down PgUp PgUp Up PgDn Left Z");
  EXPECT_EQ(explorer::screen(), picture);
  EXPECT_EQ(gn_GrillaActiva, 0);
  // A box over the grid brings the grid back with the rest of its area.
  explorer::run("Z");
  const explorer::Screen with_grid = explorer::screen();
  explorer::run("Z F12 x C x T x");
  EXPECT_EQ(explorer::screen(), with_grid);
}

TEST(Grilla, SavedAreaIsReusedForTheSameSize) {
  show_grid_at(1, 3, 3);
  void* block = p_buf;
  const unsigned size = gu_size;
  GrillaDerecha();
  EXPECT_EQ(p_buf, block);
  EXPECT_EQ(gu_size, size);
  GrillaIzquierda();
  GrillaIzquierda();
  GrillaIzquierda();  // column 1 is one pixel narrower
  EXPECT_LT(gu_size, size);
  // The grid is on the screen at this point, so the same call that showed it now hides it.
  DibujarGrilla();
  EXPECT_EQ(gn_GrillaActiva, 0);
  EXPECT_NE(p_buf, nullptr) << "hiding keeps the saved area held";
}

TEST(CalcularCoords, ZoomsIntoTheTargetRectangleUntilTheStepIsTooSmall) {
  explorer::open_screen();
  gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2;
  gn_Grilla_x = 1, gn_Grilla_y = 1;
  CalcularCoords();
  EXPECT_EQ(gf_x1, -2.5);
  EXPECT_EQ(gf_y1, -1.2);
  EXPECT_DOUBLE_EQ(gf_x2 - gf_x1, 1.6);
  EXPECT_DOUBLE_EQ(gf_y2 - gf_y1, 1.2);

  gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2;
  gn_Grilla_x = 3, gn_Grilla_y = 3;
  int changes = 0;
  for (int zoom = 1; zoom <= 48; ++zoom) {
    const double before[4] = {gf_x1, gf_y1, gf_x2, gf_y2};
    CalcularCoords();
    if (before[0] != gf_x1 || before[1] != gf_y1 || before[2] != gf_x2 || before[3] != gf_y2) {
      ++changes;
      EXPECT_LE(zoom, 47);
    }
  }
  // Together with the bound inside the loop, this proves that the first 47 zooms each change the
  // view and the 48th leaves it alone. By then the width is 3.2 / 2^47, about 2.3e-14.
  EXPECT_EQ(changes, 47);
}

TEST(CalcularCoords, RefusesARectangleWhoseEdgesDoublesCannotTellApart) {
  // Far from the origin a view one unit in the last place wide passes the step test (the
  // other axis is wider) but its target rectangle at level 8 would have equal edges.
  struct Vista { double x1, y1, x2, y2; };
  // Doubles of this size are 2^-36, about 1.5e-11, apart. Level 8 takes a sixteenth of the view,
  // far less than that gap, so both target edges would round to one value. The second view swaps
  // the axes, so each is tested.
  const double x = -94479.3;
  const Vista vistas[] = {
      {x, -1e-11, std::nextafter(x, 0.0), 1e-11},
      {-1e-11, x, 1e-11, std::nextafter(x, 0.0)},
  };
  for (const Vista& v : vistas) {
    explorer::open_screen();
    gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2;
    gn_Grilla_x = 1, gn_Grilla_y = 1, gn_LevelZoom = 8;
    CalcularCoords();
    EXPECT_EQ((std::array<double, 4>{gf_x1, gf_y1, gf_x2, gf_y2}),
              (std::array<double, 4>{v.x1, v.y1, v.x2, v.y2}));
  }
}

}  // namespace
