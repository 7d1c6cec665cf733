// The batch renderer, run as a user runs it.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "captura.h"
#include "clave_vista.h"
#include "decoded_png.h"
#include "png_reader.h"
#include "explorer.h"
#include "files.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// `view` holds the four lines x1 to y2, each with its own CRLF, because the palette lines are
// joined straight onto it.
std::string fractal_file(const char* view, int limit) {
  return std::string("MANDELBROT\r\n") + view + "a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=" +
         std::to_string(limit) + "\r\n";
}

// The explorer's screen after loading slot 7 with F, in the given style, as a PGM.
std::string explorer_pgm(const files::TempDir& dir, int style) {
  // The single quotes make the key script one argument. In style 0 the F7 key comes before the
  // load; `F 7` is two keys, F and then the slot's digit.
  const ToolRun r = run_tool(dir, dir.path(), "cardiolux-replay",
                             std::string("--keys '") + (style == 0 ? "F7 " : "") + "F 7' --pgm explorer.pgm");
  EXPECT_EQ(r.status, 0) << r.err;
  return files::read(dir / "explorer.pgm");
}

// A 1 x 1 PNG carrying one text chunk of the given kind, written with libpng directly.
void write_png_with_text(const std::string& path, const char* key, const std::string& value,
                         int compression) {
  // The function returns void so that ASSERT can be used in it.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Zeroed so that the language fields, which libpng reads for the two iTXt kinds, are null and
  // count as empty.
  png_text text{};
  text.compression = compression;
  // The casts only satisfy libpng's non-const fields; png_set_text makes its own copy of key and
  // text.
  text.key = const_cast<char*>(key);
  text.text = const_cast<char*>(value.c_str());
  text.text_length = value.size();
  // Has to come before png_write_info, which writes the chunks set so far ahead of the image data.
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  png_byte pixel = 0;
  png_write_row(png, &pixel);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST(Render, At640x480ItShowsWhatTheExplorerShowsAfterALoad) {
  struct View { const char* name; const char* lines; int limit; };
  // The deep view is about 6.4e-15 wide, or 1e-17 per column, while doubles near 0.74 are 1.1e-16
  // apart. Some 58 doubles would have to serve 640 columns, so it tests agreement below the
  // resolution of plain doubles.
  const View views[] = {
      {"default", "x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 256},
      {"zoom", "x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 1024},
      {"deep", "x1=-0.74364438700000002\r\ny1=0.13182552900000001\r\nx2=-0.74364438699999358\r\n"
               "y2=0.13182552900000484\r\n", 3000},
  };
  for (const View& v : views)
    for (int style : {0, 1}) {
      SCOPED_TRACE(std::string(v.name) + " style " + std::to_string(style));
      files::TempDir dir;
      files::write(dir / "fra/7.fra", fractal_file(v.lines, v.limit));
      const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                                 "fra/7.fra -o out.png --pgm render.pgm --style " + std::to_string(style));
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string render = files::read(dir / "render.pgm");
      // The header is 14 bytes: 3 for `P5`, 8 for `640 480` and 3 for `15`, line ends included.
      // One byte per pixel follows. Checking the size first also keeps two empty files from
      // passing as equal.
      ASSERT_EQ(render.size(), 14 + 640u * 480u);
      EXPECT_TRUE(render == explorer_pgm(dir, style));
      DecodedPng png;
      ASSERT_TRUE(read_png(dir / "out.png", png));
      EXPECT_EQ(png.width, 640u);
    }
}

TEST(Render, ReadsTheViewBackFromACapture) {
  // Makes the new folder the working directory of the test itself, which the explorer and the
  // capture need as they run in this process with relative paths. The renderer is a separate
  // program and gets the same folder through `cwd`.
  files::InTempDir dir;
  files::write("fra/7.fra", fractal_file("x1=-1\r\ny1=-0.5\r\nx2=0\r\ny2=0.25\r\n", 700));
  explorer::run("F 7");
  std::string name, error;
  // Saves the explorer's current screen and puts the file's name in `name`, so the explorer must
  // have loaded the slot before.
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << error;
  files::TempDir out;
  const std::string cwd = dir.path().string();
  ASSERT_EQ(run_tool(out, cwd, "cardiolux-render", "fra/7.fra --pgm from-file.pgm").status, 0);
  const ToolRun r = run_tool(out, cwd, "cardiolux-render", name + " --pgm from-capture.pgm");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string from_capture = files::read("from-capture.pgm");
  // The size is checked on one file only; equality then settles it for the other.
  EXPECT_EQ(from_capture.size(), 14 + 640u * 480u);
  EXPECT_TRUE(from_capture == files::read("from-file.pgm"));
}

// The colours of a PNG's palette, empty for one without.
std::vector<png_io::Rgb8> palette_of(const std::string& path) {
  png_io::Summary s;
  std::string error;
  EXPECT_TRUE(png_io::read_file_summary(path, false, s, error)) << error;
  return s.palette;
}

bool same_colours(const std::vector<png_io::Rgb8>& a, const std::vector<png_io::Rgb8>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const png_io::Rgb8& x, const png_io::Rgb8& y) {
           return x.r == y.r && x.g == y.g && x.b == y.b;
         });
}

TEST(Render, AViewIsColouredAsTheScreenShowedIt) {
  struct Case {
    const char* what;
    const char* keys;  // then Print Screen
  };
  const Case cases[] = {
      {"the colours at start-up, before any palette was generated", ""},
      {"a fixed scheme", "F2"},
      {"a generated palette", "F5"},
      {"a generated palette, turned by the animation", "F5 F6 Space@40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::TempDir dir;
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-replay", "--keys " + quoted(std::string(c.keys) + " PrintScreen")).status, 0);
    const std::vector<png_io::Rgb8> shown = palette_of(dir / "cardiolux-0001.png");
    ASSERT_EQ(shown.size(), 16u);
    const ToolRun print = run_tool(dir, dir.path(), "cardiolux-render", "cardiolux-0001.png -o print.png");
    ASSERT_EQ(print.status, 0) << print.err;
    EXPECT_TRUE(same_colours(palette_of(dir / "print.png"), shown));
    files::write(dir / "to.fra", fractal_file("x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 300));
    const ToolRun movie = run_tool(dir, dir.path(), "cardiolux-movie", "cardiolux-0001.png to.fra --frames 2 -o frames/");
    ASSERT_EQ(movie.status, 0) << movie.err;
    EXPECT_TRUE(same_colours(palette_of(dir / "frames/frame-000000.png"), shown));
  }
  // A slot whose waves were never generated (all 0), as the explorer saves one it only
  // zoomed: the default colour table, as the screen showed it.
  files::TempDir dir;
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-replay", "--keys PrintScreen").status, 0);
  files::write(dir / "fra/7.fra", "MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\na1=0\r\np1=0\r\na2=0\r\n"
                                  "p2=0\r\na3=0\r\np3=0\r\nlm=256\r\n");
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra -o print.png").status, 0);
  EXPECT_TRUE(same_colours(palette_of(dir / "print.png"), palette_of(dir / "cardiolux-0001.png")));
}

// The colours of a PNG's pixels, row after row, whatever its texts.
std::vector<std::vector<uint8_t>> colours_of(const std::string& path) {
  DecodedPng png;
  EXPECT_TRUE(read_png(path, png)) << path;
  return png.rows;
}

// The view of a file as the renderer widens it for square pixels at width x height.
std::string widened_view(double x1, double y1, double x2, double y2, int width, int height) {
  const double across = (x2 - x1) / (width - 1), down = (y2 - y1) / (height - 1);
  if (across > down) {
    const double centre = y1 / 2 + y2 / 2, half = across * (height - 1) / 2;
    y1 = centre - half, y2 = centre + half;
  } else {
    const double centre = x1 / 2 + x2 / 2, half = down * (width - 1) / 2;
    x1 = centre - half, x2 = centre + half;
  }
  char text[200];
  std::snprintf(text, sizeof text, "x1=%.17g\r\ny1=%.17g\r\nx2=%.17g\r\ny2=%.17g\r\n", x1, y1, x2, y2);
  return text;
}

TEST(Render, PicturesOfAnotherShapeThanTheViewHaveSquarePixels) {
  struct Case {
    const char* size;
    bool widened;
  };
  const Case cases[] = {{"320x180", true}, {"180x320", true}, {"300x300", true}, {"320x240", false}, {"16x12", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    files::TempDir dir;
    files::write(dir / "view.fra", fractal_file("x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 64));
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(c.size, "%dx%d", &width, &height), 2);
    files::write(dir / "widened.fra",
                 fractal_file(c.widened ? widened_view(-2.5, -1.2, 0.7, 1.2, width, height).c_str()
                                        : "x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 64));
    const std::string size = std::string(" --size ") + c.size;
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "view.fra -o square.png" + size).status, 0);
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "widened.fra --stretch -o widened.png" + size).status, 0);
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "view.fra --stretch -o stretched.png" + size).status, 0);
    const std::string square = shown_picture(dir / "square.png");
    EXPECT_FALSE(square.empty());
    EXPECT_TRUE(square == shown_picture(dir / "widened.png")) << "the view widened on its shorter side";
    EXPECT_EQ(square == shown_picture(dir / "stretched.png"), !c.widened) << "--stretch keeps the old mapping";
    // A movie's frames alike: its first frame is the print of its first view at that shape.
    files::write(dir / "to.fra", fractal_file("x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 300));
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-movie", "view.fra to.fra --frames 2 -o frames/" + size).status, 0);
    EXPECT_TRUE(colours_of(dir / "frames/frame-000000.png") == colours_of(dir / "square.png"));
  }
}

TEST(Render, AViewDoublesCannotDrawAtTheSizeIsDrawnByPerturbation) {
  // 3e-14 wide: at 320 points across, neighbours are closer than doubles are near -0.74.
  const double edges[4] = {-0.74364388703717, 0.13182590420530, -0.74364388703714, 0.1318259042053225};
  files::TempDir dir;
  char lines[400];
  std::snprintf(lines, sizeof lines, "x1=%.14g\r\ny1=%.14g\r\nx2=%.14g\r\ny2=%.16g\r\n", edges[0], edges[1], edges[2],
                edges[3]);
  files::write(dir / "view.fra", fractal_file(lines, 1000));
  // The same doubles, every digit of each written out, as the deep reader takes them.
  std::snprintf(lines, sizeof lines, "x1=%.60g\r\ny1=%.60g\r\nx2=%.60g\r\ny2=%.60g\r\n", edges[0], edges[1], edges[2],
                edges[3]);
  files::write(dir / "exact.fra", fractal_file(lines, 1000));
  const ToolRun plain = run_tool(dir, dir.path(), "cardiolux-render", "view.fra --size 320x240 -o plain.png");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("view.fra: doubles cannot tell its pixels apart at 320x240: drawn by perturbation"),
            std::string::npos) << plain.err;
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "exact.fra --size 320x240 --deep -o deep.png").status, 0);
  EXPECT_TRUE(colours_of(dir / "plain.png") == colours_of(dir / "deep.png"));
  // At a size doubles can draw, the print stays in doubles, and says nothing.
  const ToolRun small = run_tool(dir, dir.path(), "cardiolux-render", "view.fra --size 64x48 -o small.png");
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.err, "");
}

TEST(Render, BadInputsAndOptionsAreRefusedAndWriteNothing) {
  struct Case { const char* args; int status; };
  // Status 1 is for inputs that can't be used: absent, a view of no width, a folder. Status 2 is
  // for the command line. 4294967936 is 2^32 + 640, which would pass for 640 if cut to 32 bits,
  // and 1048577 is one more than the largest side. `./fra/../fra/7.fra` is the input under another
  // spelling, so comparing paths as text wouldn't catch it.
  const Case cases[] = {
      {"missing.fra -o out.png", 1},
      {"bad.fra -o out.png", 1},
      {"fra/7.fra -o out.png --size 0x0", 2},
      {"fra/7.fra -o out.png --size 1048577x12288", 2},
      {"fra/7.fra -o out.png --size 640x1048577", 2},
      {"fra/7.fra -o out.png --size 15x12", 2},
      {"fra/7.fra -o out.png --size 640", 2},
      {"fra/7.fra -o out.png --size 4294967936x480", 2},
      {"fra/7.fra -o out.png --size -640x480", 2},
      {"fra/7.fra -o out.png --size '640x 480'", 2},
      {"fra/7.fra -o out.png --size 640x480x", 2},
      {"fra/7.fra -o fra/7.fra", 2},
      {"fra/7.fra -o out.png --pgm ./fra/../fra/7.fra", 2},
      {"fra/7.fra -o - --pgm -", 2},
      {"fra/7.fra -o out.png --supersample 5", 2},
      {"fra/7.fra -o out.png --supersample 2 --pgm e.pgm", 2},
      {"fra/7.fra -o out.png --style 2", 2},
      {"fra/7.fra -o out.png --frobnicate", 2},
      {"fra/7.fra -o", 2},
      {"", 2},
      {"fra -o out.png", 1},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a file left by one can't hide or cause a failure in the
    // next.
    files::TempDir dir;
    files::write(dir / "fra/7.fra", fractal_file("x1=0\r\ny1=0\r\nx2=1\r\ny2=1\r\n", 10));
    files::write(dir / "bad.fra", fractal_file("x1=1\r\ny1=0\r\nx2=1\r\ny2=1\r\n", 10));
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    // A refusal is exactly one line on the error output, with no usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << c.args;
    EXPECT_EQ(files::read(dir / "fra/7.fra"), fractal_file("x1=0\r\ny1=0\r\nx2=1\r\ny2=1\r\n", 10))
        << c.args << ": the input stays";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4)
        << c.args << ": nothing left beside fra/, bad.fra and the run's output files";
  }
}

TEST(Render, ReadsTheViewFromAnyKindOfTextChunk) {
  // A capture's view put in each kind of chunk a PNG tool may have rewritten it into.
  files::InTempDir dir;
  // Captured output goes to a folder of its own, since `dir` is the working directory here.
  files::TempDir out;
  files::write("fra/7.fra", fractal_file("x1=-1\r\ny1=-0.5\r\nx2=0\r\ny2=0.25\r\n", 700));
  const std::string cwd = dir.path().string();
  ASSERT_EQ(run_tool(out, cwd, "cardiolux-render", "fra/7.fra --size 16x12 --pgm want.pgm").status, 0);
  // These are tEXt, zTXt, and iTXt plain and compressed.
  for (int compression : {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt,
                          PNG_ITXT_COMPRESSION_NONE, PNG_ITXT_COMPRESSION_zTXt}) {
    SCOPED_TRACE(compression);
    // The text is the whole .fra file under the key captures use. The image is one grey pixel, so
    // a matching picture can only come from the text; its size is given by --size in both runs.
    write_png_with_text("view.png", captura::kClaveVista, files::read("fra/7.fra"), compression);
    const ToolRun r = run_tool(out, cwd, "cardiolux-render", "view.png --size 16x12 --pgm got.pgm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files::read("got.pgm"), files::read("want.pgm"));
  }
}

TEST(Render, ASupersampledPrintIsTheBoxFilteredPictureAtTwiceTheSize) {
  // Tall enough for several bands: a seam between them would show as a row that differs.
  files::TempDir dir;
  files::write(dir / "fra/7.fra", fractal_file("x1=-0.8\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.2\r\n", 700));
  // At twice the size in each direction a band holds 128 rows, so 300 rows take three bands with
  // seams after rows 128 and 256.
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --size 48x300 --supersample 2 -o small.png").status, 0);
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --size 96x600 -o big.png").status, 0);
  DecodedPng small, big;
  ASSERT_TRUE(read_png(dir / "small.png", small));
  ASSERT_TRUE(read_png(dir / "big.png", big));
  EXPECT_EQ(small.color_type, PNG_COLOR_TYPE_RGB);
  ASSERT_EQ(small.height, 300u);
  // The full-size print is the reference: each small pixel must be the rounded mean of a 2 x 2
  // square in it.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c) {
        // Small pixel x covers big pixels 2x and 2x + 1, which start at bytes 6x and 6x + 3 of a
        // row. For x = 5 these are bytes 30 and 33, in rows 2y and 2y + 1.
        const int sum = big.rows[2 * y][6 * x + c] + big.rows[2 * y][6 * x + 3 + c] +
                        big.rows[2 * y + 1][6 * x + c] + big.rows[2 * y + 1][6 * x + 3 + c];
        // Adding 2 rounds to nearest with halves up: a sum of 5 gives 7 / 4 = 1, a sum of 6 gives
        // 8 / 4 = 2. It is fatal so that a shifted picture reports one pixel and not thousands.
        ASSERT_EQ(small.rows[y][3 * x + c], (sum + 2) / 4) << x << "," << y;
      }
}

TEST(Render, AnySizeShowsTheCornersOfTheView) {
  files::TempDir dir;
  // c = 0 at the bottom-left corner (never escapes) and far outside at the top right.
  files::write(dir / "fra/7.fra", fractal_file("x1=0\r\ny1=0\r\nx2=3\r\ny2=3\r\n", 50));
  const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --size 37x29 --pgm s.pgm");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without -o the print is named after the input and the size and put beside it, even when --pgm
  // is given.
  EXPECT_TRUE(fs::exists(dir / "fra/7-37x29.png"));
  const std::string pgm = files::read(dir / "s.pgm");
  const std::string header = "P5\n37 29\n15\n";
  ASSERT_EQ(pgm.size(), header.size() + 37u * 29u);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  // Rows run from the top, so y1 is in the last one: byte 28 * 37 = 1036 after the header starts
  // row 28. Points that don't escape are written as 0.
  EXPECT_EQ(pgm[header.size() + 28 * 37], 0) << "row 28, column 0: c = 0";
  EXPECT_EQ(pgm[header.size() + 36], 1) << "row 0, last column: c = 3 + 3i, one step";
}

TEST(Render, PrintsOfAnyShapeUpToAMillionPixelsASideDecodeToEveryRow) {
  // Rows longer than a band of the usual height holds, in palette entries and in RGB.
  struct Case {
    const char* size;
    const char* options;
    png_uint_32 width, height;
    int bit_depth;
  };
  // A row of 1048576 pixels is 3 MB once decoded to RGB. Palette prints have 4-bit entries; the
  // supersampled one is RGB with 8 bits per channel.
  const Case cases[] = {
      {"1048576x12", "", 1048576, 12, 4},
      {"16x30000", "--style 0", 16, 30000, 4},
      {"524288x12", "--supersample 2", 524288, 12, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    files::TempDir dir;
    files::write(dir / "fra/7.fra", fractal_file("x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 100));
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                               std::string("fra/7.fra -o out.png --size ") + c.size + " " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedPng png;
    png_uint_32 rows = 0;
    std::vector<uint8_t> first;
    bool all_alike = true;
    // Rows are handed over one at a time and only the first is kept, so a print of this size isn't
    // held in memory whole.
    ASSERT_TRUE(stream_png(dir / "out.png", png, [&](png_uint_32, const uint8_t* colours, size_t bytes) {
      ++rows;
      // Later rows are compared with the first. One that differs is enough to clear `all_alike`,
      // which tells a real picture from a blank one of the right size.
      if (first.empty()) first.assign(colours, colours + bytes);
      else all_alike = all_alike && std::equal(first.begin(), first.end(), colours);
    }));
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(rows, c.height);
    EXPECT_EQ(png.bit_depth, c.bit_depth);
    EXPECT_FALSE(all_alike) << "the rows show the view, not one colour";
  }
}

// The print of a view with deep and shallow parts, so that its bands cost unequally.
void write_print_view(const files::TempDir& dir) {
  files::write(dir / "fra/7.fra", fractal_file("x1=-1.8\r\ny1=-0.2\r\nx2=0.5\r\ny2=1.2\r\n", 400));
}

// Pieces are numbered from 1, as --piece counts them, so piece i is at index i - 1.
std::vector<std::string> piece_names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("band-" + std::to_string(i) + ".piece");
  return names;
}

// Renders every piece of the print and joins them, the pieces named in reverse order.
ToolRun render_in_pieces(const files::TempDir& dir, const std::string& options, int count,
                         const std::string& out) {
  // Gathers the file names for the join, each with a space in front. With three pieces it ends as
  // ` band-3.piece band-2.piece band-1.piece`, so the join has to find the order from the pieces
  // and not from the command line.
  std::string joined;
  const std::vector<std::string> names = piece_names(count);
  for (int i = 1; i <= count; ++i) {
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                               "fra/7.fra " + options + " --piece " + std::to_string(i) + "/" +
                                   std::to_string(count) + " -o " + names[i - 1]);
    // Hands back the run that failed, so the caller's status check shows that piece's message and
    // not a later one from the join.
    if (r.status != 0) return r;
    joined = " " + names[i - 1] + joined;
  }
  return run_tool(dir, dir.path(), "cardiolux-render", "--join -o " + out + joined);
}

TEST(RenderPieces, JoinedBandsAreTheOneRunPrint) {
  struct Case { const char* options; int count; };
  // 1100 rows are 5 bands of 256 rows or fewer, 9 of 128 when supersampled twice.
  const Case cases[] = {
      {"--size 48x1100", 3}, {"--size 48x1100", 5}, {"--size 48x1100 --style 0", 2},
      {"--size 40x1100 --supersample 2", 4}, {"--size 37x29", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " in " + std::to_string(c.count));
    files::TempDir dir;
    write_print_view(dir);
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", std::string("fra/7.fra -o whole.png ") + c.options).status, 0);
    const ToolRun r = render_in_pieces(dir, c.options, c.count, "joined.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string joined = shown_picture(dir / "joined.png");
    EXPECT_FALSE(joined.empty());
    EXPECT_TRUE(joined == shown_picture(dir / "whole.png"));
  }
}

struct PieceChunk {
  std::string type, data;
};

// A piece file's chunks, after its signature.
std::vector<PieceChunk> piece_chunks(const std::string& bytes) {
  std::vector<PieceChunk> chunks;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
    const uint32_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, size)});
    at += 12 + size;
  }
  return chunks;
}

// A piece file of these chunks, each with its right check value.
std::string piece_file(const std::vector<PieceChunk>& chunks) {
  std::string out("\x89" "CLXP\r\n\x1a", 8);
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  for (const PieceChunk& c : chunks) {
    put32(static_cast<uint32_t>(c.data.size()));
    const std::string typed = c.type + c.data;
    out += typed;
    put32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
  }
  return out;
}

TEST(RenderPieces, AJoinRefusesMissingTwiceForeignAndDamagedPiecesAndWritesNothing) {
  files::TempDir dir;
  write_print_view(dir);
  // Stretched: the view's own rows, whose bands compress to pieces of some size.
  const std::string options = "--size 48x1100 --stretch";
  ASSERT_EQ(render_in_pieces(dir, options, 3, "joined.png").status, 0);
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --style 0 --size 48x1100 --stretch --piece 2/3 -o other.piece").status, 0);
  std::string damaged = files::read(dir / "band-3.piece");
  damaged[damaged.size() - 40] ^= 1;
  files::write(dir / "damaged.piece", damaged);
  const std::string third = files::read(dir / "band-3.piece");
  files::write(dir / "short.piece", third.substr(0, third.size() / 2));
  // Pieces a join must not trust, each chunk's check value right: a chunk that says it holds
  // 2 GiB, a piece without its image data, a header whose rows the data does not hold (the
  // last piece of a split in two given the data of the middle one of a split in three), and a
  // byte of the compressed rows changed.
  std::vector<PieceChunk> chunks = piece_chunks(files::read(dir / "band-1.piece"));
  std::string huge = piece_file({chunks[0], chunks[1]});
  huge += std::string("\x7f\xff\xff\xf0IDAT", 8) + "0123";
  files::write(dir / "huge.piece", huge);
  std::vector<PieceChunk> no_data;
  for (const PieceChunk& c : piece_chunks(files::read(dir / "band-2.piece")))
    if (c.type != "IDAT") no_data.push_back(c);
  files::write(dir / "no-data.piece", piece_file(no_data));
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --size 48x1100 --stretch --piece 1/2 -o two-1.piece").status, 0);
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "fra/7.fra --size 48x1100 --stretch --piece 2/2 -o two-2.piece").status, 0);
  std::vector<PieceChunk> relabelled = piece_chunks(files::read(dir / "band-2.piece"));
  relabelled[0] = piece_chunks(files::read(dir / "two-2.piece"))[0];
  files::write(dir / "relabelled.piece", piece_file(relabelled));
  std::vector<PieceChunk> changed = piece_chunks(files::read(dir / "band-3.piece"));
  for (PieceChunk& c : changed)
    if (c.type == "IDAT" && c.data.size() > 100) c.data[c.data.size() / 2] ^= 0x55;
  files::write(dir / "changed.piece", piece_file(changed));
  struct Case { const char* pieces; const char* reason; };
  const Case cases[] = {
      {"band-1.piece band-3.piece", "piece 2/3 is missing"},
      {"band-1.piece band-2.piece band-2.piece band-3.piece", "piece 2/3 is given twice"},
      {"band-1.piece other.piece band-3.piece", "other.piece is a piece of another print"},
      {"band-1.piece band-2.piece damaged.piece", "damaged.piece: the piece is damaged"},
      {"band-1.piece band-2.piece short.piece", "short.piece: the piece is damaged"},
      {"band-1.piece band-2.piece joined.png", "joined.png: not a piece of a print"},
      {"band-1.piece band-2.piece missing.piece", "missing.piece: not a piece of a print"},
      {"huge.piece band-2.piece band-3.piece", "huge.piece: the piece is damaged"},
      {"band-1.piece no-data.piece band-3.piece", "no-data.piece: the piece is damaged"},
      {"two-1.piece relabelled.piece", "relabelled.piece: the piece is damaged"},
      {"band-1.piece band-2.piece changed.piece", "changed.piece: the piece is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces);
    // Room for the join's work, not for 2 GiB of a chunk that claims them (the sanitizers'
    // shadow memory needs far more address space than that, so they run without the bound).
#if defined(__SANITIZE_ADDRESS__)
    const long bound_kib = 0;
#else
    const long bound_kib = 1L << 20;
#endif
    const ToolRun r =
        run_tool(dir, dir.path(), "cardiolux-render", std::string("--join -o out.png ") + c.pieces, "", bound_kib);
    EXPECT_EQ(r.status, 1) << c.pieces;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.pieces << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << c.pieces;
  }
}

TEST(RenderPieces, BadPieceOptionsAreRefusedAndWriteNothing) {
  // Piece numbers outside 1 to count, more pieces than bands, a piece without -o or with --pgm,
  // and joins lacking an output, lacking pieces, carrying a render option or writing over their
  // own input.
  const char* const cases[] = {
      "fra/7.fra --size 48x1100 --piece 0/3 -o p.piece",
      "fra/7.fra --size 48x1100 --piece 4/3 -o p.piece",
      "fra/7.fra --size 48x1100 --piece 6/6 -o p.piece",  // 5 bands only
      "fra/7.fra --size 48x1100 --piece 1/3",
      "fra/7.fra --size 48x1100 --piece 1/3 -o p.piece --pgm p.pgm",
      "--join band.piece",
      "--join -o p.piece",
      "--join -o p.piece band.piece --size 64x48",
      "--join -o band.piece band.piece",
  };
  for (const char* args : cases) {
    files::TempDir dir;
    write_print_view(dir);
    // This isn't a real piece, and reading it in a join would end with status 1. The status 2
    // expected below therefore means the options are refused before any piece is looked at.
    files::write(dir / "band.piece", "not yet");
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "p.piece")) << args;
    // Matters most for the last case, where the output names the piece itself: it must not be
    // emptied before the refusal.
    EXPECT_EQ(files::read(dir / "band.piece"), "not yet") << args;
  }
}

}  // namespace
