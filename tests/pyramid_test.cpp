// DZI pyramids of prints: every level put together from its tiles, the full size against
// the plain print and each smaller level against the average of the one above; the same
// tiles whatever the blocks the print is drawn in; what a failed or repeated run leaves.
// CARDIOLUX_PYRAMID_SIZE=4096x3072 runs the comparison with the plain print at that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "decoded_png.h"
#include "dzi_layout.h"
#include "files.h"
#include "full_disk.h"
#include "print_colours.h"
#include "print_pyramid.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// Builds the text of a .fra file with CRLF line ends. View and palette are fixed and the iteration
// limit `lm` alone varies. The blocks test passes the same view and palette directly as numbers,
// so change the two together.
std::string fractal_file(int limit) {
  return "MANDELBROT\r\nx1=-1.9\r\ny1=-1.05\r\nx2=0.6\r\ny2=1.1\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\n"
         "a3=63\r\np3=5\r\nlm=" + std::to_string(limit) + "\r\n";
}

// Pixels as RGB triples, row after row from the top left, with no padding. `rgb` has to hold width
// * height * 3 bytes before `at` is used.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Points at the red byte of a pixel, with green and blue behind it. The cast comes before the
  // multiplication so that the offset of a large print is worked out in size_t and not in int. No
  // bounds are checked, and resizing `rgb` makes the pointer stale.
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The decoder hands back three bytes per pixel even for a palette PNG, so rows are simply
// appended. A function that returns a value can't use ASSERT, hence EXPECT: after a failed read
// the test goes on.
Picture plain_picture(const std::string& path) {
  DecodedPng png;
  EXPECT_TRUE(read_png(path, png)) << path;
  Picture p{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  for (const auto& row : png.rows) p.rgb.insert(p.rgb.end(), row.begin(), row.end());
  return p;
}

// Each level put together from its tiles, checking that every tile is there with its size and
// kind, that nothing else is, and that the overlapping pixels of neighbours agree.
void read_pyramid(const fs::path& folder, int width, int height, bool indexed_top, std::vector<Picture>& levels) {
  const dzi::Layout layout(width, height);
  for (int level = 0; level <= layout.top_level(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Picture p{layout.level_width(level), layout.level_height(level), {}};
    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    std::vector<bool> seen(static_cast<size_t>(p.width) * p.height, false);
    const int columns = layout.tile_columns(level), rows = layout.tile_rows(level);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / std::to_string(level)), fs::directory_iterator()),
              columns * rows);
    for (int c = 0; c < columns; ++c)
      for (int r = 0; r < rows; ++r) {
        const fs::path path = folder / dzi::tile_name(level, c, r);
        DecodedPng tile;
        if (!read_png(path, tile)) {
          ADD_FAILURE() << "no tile " << path;
          continue;
        }
        const dzi::Span xs = dzi::Layout::tile_span(c, p.width), ys = dzi::Layout::tile_span(r, p.height);
        ASSERT_EQ(tile.width, static_cast<png_uint_32>(xs.end - xs.begin)) << path;
        ASSERT_EQ(tile.height, static_cast<png_uint_32>(ys.end - ys.begin)) << path;
        const bool indexed = indexed_top && level == layout.top_level();
        EXPECT_EQ(tile.color_type, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB) << path;
        EXPECT_EQ(tile.bit_depth, indexed ? 4 : 8) << path;
        for (int y = ys.begin; y < ys.end; ++y)
          for (int x = xs.begin; x < xs.end; ++x) {
            const uint8_t* got = &tile.rows[y - ys.begin][(x - xs.begin) * 3];
            const size_t i = static_cast<size_t>(y) * p.width + x;
            if (seen[i]) {
              ASSERT_TRUE(std::equal(got, got + 3, p.at(x, y))) << "overlap differs at " << x << "," << y;
            }
            std::copy(got, got + 3, p.at(x, y));
            seen[i] = true;
          }
      }
    levels.push_back(std::move(p));
  }
}

// The rounded average of the two to four pixels each pixel covers in `above`.
Picture averaged(Picture& above) {
  // Odd sizes round up: a width of 125 becomes 63, and the last column then covers a single column
  // of `above`.
  Picture p{(above.width + 1) / 2, (above.height + 1) / 2, {}};
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0, count = 0;
        // The bounds in both conditions drop neighbours beyond an odd edge, so `count` is 4
        // inside, 2 along such an edge and 1 in the corner of a picture odd both ways.
        for (int dy = 0; dy < 2 && 2 * y + dy < above.height; ++dy)
          for (int dx = 0; dx < 2 && 2 * x + dx < above.width; ++dx, ++count) sum += above.at(2 * x + dx, 2 * y + dy)[c];
        // Adding half the count rounds halves up: a sum of 10 over 4 pixels gives 12 / 4 = 3, and
        // a sum of 5 over 2 gives 6 / 2 = 3.
        p.at(x, y)[c] = static_cast<uint8_t>((sum + count / 2) / count);
      }
  return p;
}

// Compares pixels first, then the descriptor and the page beside the tiles. `plain` is the print
// made without a pyramid, and `indexed` tells whether the full level should be in palette entries.
void expect_whole_pyramid(const fs::path& dir, const std::string& name, Picture& plain, bool indexed) {
  std::vector<Picture> levels;
  read_pyramid(dir / (name + "_files"), plain.width, plain.height, indexed, levels);
  // An ASSERT in read_pyramid leaves only that helper. Stopping here keeps `levels.back()` off a
  // list that may be empty. The check looks at the whole test so far, so a fatal failure in an
  // earlier case stops later ones here too.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_EQ(levels.back().width, plain.width);
  EXPECT_TRUE(levels.back().rgb == plain.rgb) << "the full level is the plain print";
  // Each average is taken from the level above as decoded from its tiles, so rounding builds up
  // from level to level. Averaging straight from the full size would give other bytes.
  for (size_t l = levels.size() - 1; l > 0; --l)
    EXPECT_TRUE(levels[l - 1].rgb == averaged(levels[l]).rgb) << "level " << l - 1 << " averages level " << l;
  EXPECT_EQ(levels.front().width, 1);
  EXPECT_EQ(levels.front().height, 1);
  const std::string dzi = files::read(dir / (name + ".dzi"));
  EXPECT_NE(dzi.find("TileSize=\"254\""), std::string::npos) << dzi;
  EXPECT_NE(dzi.find("Overlap=\"1\""), std::string::npos) << dzi;
  EXPECT_NE(dzi.find("<Size Width=\"" + std::to_string(plain.width) + "\" Height=\"" + std::to_string(plain.height) + "\"/>"),
            std::string::npos) << dzi;
  // The page refers to the viewer by a path relative to itself, so page and folder have to keep
  // the same name and stay side by side.
  const std::string page = files::read(dir / (name + ".html"));
  EXPECT_NE(page.find("src=\"" + name + "_files/viewer/openseadragon.min.js\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / (name + "_files/viewer/openseadragon.min.js")));
  EXPECT_TRUE(fs::exists(dir / (name + "_files/viewer/LICENSE.txt")));
}

TEST(Pyramid, TheFullLevelIsThePlainPrintAndEachLevelAveragesTheOneAbove) {
  std::string size = "1000x750";
  if (const char* wanted = std::getenv("CARDIOLUX_PYRAMID_SIZE")) size = wanted;
  struct Case {
    std::string size, options;
  };
  // In the two narrow prints the short side reaches 1 long before the other: 20 goes 10, 5, 3, 2,
  // 1 in five halvings while 700 needs ten, and the remaining levels stay one pixel thick. The
  // supersampled case has an RGB full level.
  const Case cases[] = {{size, ""}, {"20x700", "--style 0"}, {"700x20", ""}, {"300x200", "--supersample 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " " + c.options);
    // Output captured from the runs goes to `logs`, apart from the rendered files.
    files::TempDir dir, logs;
    files::write(dir / "fra/7.fra", fractal_file(200));
    const std::string args = "fra/7.fra --size " + c.size + " " + c.options;
    ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", args + " -o plain.png");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_tool(logs, dir.path(), "cardiolux-render", args + " -o print.dzi");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture plain = plain_picture(dir / "plain.png");
    expect_whole_pyramid(dir.path(), "print", plain, c.options.find("supersample") == std::string::npos);
  }
}

// Every file under `folder`, by its path there.
// Every file of the folder: the picture a tile shows, the bytes of the others.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files[fs::relative(e.path(), folder).string()] =
          e.path().extension() == ".png" ? shown_picture(e.path()) : files::read(e.path());
  return files;
}

TEST(Pyramid, BlocksOfAnySizeMakeTheSameTiles) {
  // Blocks of 254, 508 and 1016 pixels: edges inside tiles of every level, margins at the picture's edges.
  const PictureRequest request{-1.9, -1.05, 0.6, 1.1, 150, 1100, 700, 1, 1, generated_palette({10, 2, 40, 3, 63, 5})};
  std::map<std::string, std::string> first;
  for (int halvings : {0, 1, 2, block_halvings(dzi::Layout(1100, 700), 1)}) {
    SCOPED_TRACE(halvings);
    files::TempDir dir;
    PictureBands bands(request);
    const dzi::Layout layout(request.width, request.height);
    {
      PyramidFiles files(dir / "p.dzi", layout, request.palette);
      print_pyramid(bands, files, halvings);
      files.commit("page");
    }
    const auto got = tree(dir / "p_files");
    if (first.empty()) first = got;
    EXPECT_EQ(got.size(), first.size());
    EXPECT_TRUE(got == first);
  }
}

TEST(Pyramid, AnUnfinishedPyramidLeavesTheOneBeforeAsItWas) {
  files::TempDir dir;
  files::write(dir / "p.dzi", "old descriptor");
  files::write(dir / "p_files/0/0_0.png", "old tile");
  const dzi::Layout layout(640, 480);
  {
    PyramidFiles files(dir / "p.dzi", layout, {});
    files.add_tile(0, 0, 0, 1, 1, false, std::vector<uint8_t>(3, 7));
  }  // abandoned
  EXPECT_EQ(files::read(dir / "p.dzi"), "old descriptor");
  EXPECT_EQ(files::read(dir / "p_files/0/0_0.png"), "old tile");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no folder left behind";
}

TEST(Pyramid, ANewPyramidReplacesTheOldOneWhole) {
  files::TempDir dir, logs;
  files::write(dir / "fra/7.fra", fractal_file(50));
  ASSERT_EQ(run_tool(logs, dir.path(), "cardiolux-render", "fra/7.fra --size 600x450 -o p.dzi").status, 0);
  // The first pyramid has levels 0 to 10. At 40x30 the new one ends at level 6, so levels 7 to 10
  // and this stray file must disappear: a merge of the two folders would leave them.
  files::write(dir / "p_files/stray.txt", "x");
  const ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", "fra/7.fra --size 40x30 -o p.dzi");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "p_files")) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "viewer"}));
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path())) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"fra", "p.dzi", "p.html", "p_files"}));
}

// What a folder holds, names and bytes, however deep.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[fs::relative(e.path(), folder).string()] =
        e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : e.is_regular_file() ? files::read(e.path()) : "/";
  return files;
}

TEST(Pyramid, ANameFilesThatIsALinkHasItsTilesReplacedWhereItPoints) {
  files::TempDir dir, logs;
  files::write(dir / "fra/7.fra", fractal_file(50));
  fs::create_directories(dir / "big/tiles");
  fs::create_directory_symlink(dir / "big/tiles", dir / "p_files");
  ASSERT_EQ(run_tool(logs, dir.path(), "cardiolux-render", "fra/7.fra --size 600x450 -o p.dzi").status, 0);
  const ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", "fra/7.fra --size 40x30 -o p.dzi");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "p_files")) << "the link stays";
  EXPECT_TRUE(fs::exists(dir / "big/tiles/6/0_0.png"));
  EXPECT_FALSE(fs::exists(dir / "big/tiles/10")) << "the earlier tiles are gone";
  EXPECT_NE(files::read(dir / "p.dzi").find("Width=\"40\""), std::string::npos);
  for (const fs::path& folder : {dir.path(), dir.path() / "big"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_NE(e.path().filename().string()[0], '.') << "a hidden folder left: " << e.path();
}

TEST(Pyramid, AFullDiskWhileTheDescriptorAndPageAreWrittenLeavesTheEarlierPyramid) {
  // The tiles go where NAME_files points, which has room; NAME.dzi and NAME.html do not.
  files::TempDir dir;
  files::write(dir / "fra/7.fra", fractal_file(50));
  files::write(dir / "tiles/0/0_0.png", "earlier tile");
  fs::create_directory(dir / "disk");
  const auto tiles_before = folder_contents(dir / "tiles");
  const FullDisk verdict = on_a_full_disk(
      dir / "disk",
      [&] {
        files::write(dir / "disk/p.dzi", "earlier descriptor");
        files::write(dir / "disk/p.html", "earlier page");
        fs::create_directory_symlink(dir / "tiles", dir / "disk/p_files");
      },
      [&] {
        files::TempDir logs;
        const ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", "fra/7.fra --size 600x450 -o disk/p.dzi");
        const bool kept = files::read(dir / "disk/p.dzi") == "earlier descriptor" &&
                          files::read(dir / "disk/p.html") == "earlier page" &&
                          fs::read_symlink(dir / "disk/p_files") == dir / "tiles" &&
                          folder_contents(dir / "tiles") == tiles_before;
        bool tidy = true;
        for (const fs::path& folder : {dir.path(), dir.path() / "disk"})
          for (const auto& e : fs::directory_iterator(folder)) tidy = tidy && e.path().filename().string()[0] != '.';
        return r.status == 1 && r.err.find("No space left on device") != std::string::npos && kept && tidy;
      });
  if (verdict == FullDisk::unavailable) GTEST_SKIP() << "no small file system can be made here";
  EXPECT_EQ(verdict, FullDisk::passed);
}

TEST(Pyramid, BadRequestsAreRefusedAndWriteNothing) {
  struct Case {
    const char* args;
    int status;
  };
  // Status 2 stands for a request refused as given, 1 for one that fails on what is on the disk.
  const Case cases[] = {
      {"fra/7.fra -o p.dzi --pgm e.pgm", 2},
      {"fra/7.fra -o p.dzi --piece 1/2", 2},
      {"fra/7.fra -o busy.dzi", 1},          // busy_files is a file
      {"fra/7.html -o fra/7.dzi", 2},        // the page would replace the input
      {"old_files/7.fra -o old.dzi", 2},     // the new pyramid would remove the input
  };
  for (const Case& c : cases) {
    files::TempDir dir, logs;
    files::write(dir / "fra/7.fra", fractal_file(50));
    files::write(dir / "fra/7.html", fractal_file(50));
    files::write(dir / "old_files/7.fra", fractal_file(50));
    files::write(dir / "busy_files", "a file");
    const ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Just fra, old_files and busy_files may be there; the captured output is in `logs` and
    // doesn't count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3) << c.args;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "fra"), fs::directory_iterator()), 2) << c.args;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "old_files"), fs::directory_iterator()), 1) << c.args;
    EXPECT_EQ(files::read(dir / "fra/7.html"), fractal_file(50));
  }
}

}  // namespace
