// Deep views as the batch tools read them: the explorer's files stay as the explorer reads
// them, edges longer than it reads are taken in full, every other line still passes its tests;
// and a deep print carries its view, digits and all, to be drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "clave_vista.h"
#include "contenido_slot.h"
#include "deep_fractal_text.h"
#include "files.h"
#include "png_reader.h"
#include "tool_run.h"
#include "view_input.h"

namespace {

namespace fs = std::filesystem;

// The first two palette lines can be replaced, so that a case can spoil a value while the rest of
// the file stays valid. The heading with its line end is 12 characters, which is what the unknown
// fractal case cuts off.
std::string fractal_file(const std::string& edges, const std::string& palette = "a1=10\r\np1=2\r\n") {
  return "MANDELBROT\r\n" + edges + palette + "a2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=500\r\n";
}

// Puts y2 last, so the case with a missing edge can drop it by cutting the text at "y2=". That
// case adds a second lm line, which keeps the file at 12 lines.
std::string edges(const std::string& x1, const std::string& y1, const std::string& x2,
                  const std::string& y2) {
  return "x1=" + x1 + "\r\ny1=" + y1 + "\r\nx2=" + x2 + "\r\ny2=" + y2 + "\r\n";
}

// Edges about 1e-58 apart around i, where the boundary branches at every depth: more digits
// than a line of the explorer holds.
const std::string kDeepX1 = "-0." + std::string(57, '0') + "2";
const std::string kDeepX2 = "0." + std::string(57, '0') + "2";
// This is 1 - 3e-58 and kDeepY2 is 1 + 3e-58. As doubles both round to 1, so the view has a height
// only if the digits are read in full.
const std::string kDeepY1 = "0." + std::string(57, '9') + "7";
const std::string kDeepY2 = "1." + std::string(57, '0') + "3";

// What read_view should make of a file: a view with no deep part, a view with one, or a failure
// with a message.
enum class Read { doubles, deep, refused };

TEST(DeepViewInput, EachFileIsReadAsTheExplorerWouldOrInFullOrRefused) {
  const std::string deep_edges = edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2);
  // Digits beyond a double on short lines: the explorer reads x1 = x2.
  const std::string short_beyond = edges("0.1000000000000000000001", "0", "0.1000000000000000000002", "1");
  struct Case {
    const char* name;
    std::string file;
    bool deep_option;
    Read want;
  };
  const Case cases[] = {
      {"the explorer's file", fractal_file(edges("-1", "-0.5", "0", "0.25")), false, Read::doubles},
      {"the explorer's file with --deep", fractal_file(edges("-1", "-0.5", "0", "0.25")), true, Read::deep},
      {"long edges", fractal_file(deep_edges), false, Read::deep},
      {"long edges, lower case keys in another order",
       fractal_file("Y2=" + kDeepY2 + "\r\nx2=" + kDeepX2 + "\r\ny1=" + kDeepY1 + "\r\nX1=" + kDeepX1 + "\r\n"),
       false, Read::deep},
      {"long edges, a palette value out of range", fractal_file(deep_edges, "a1=64\r\np1=2\r\n"), false,
       Read::refused},
      {"long edges, one missing", fractal_file(edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2).substr(
                                      0, deep_edges.find("y2="))) + "lm=500\r\n", false, Read::refused},
      {"long edges out of order beyond a double", fractal_file(edges(kDeepX2, kDeepY1, kDeepX1, kDeepY2)),
       false, Read::refused},
      {"long edges, one not finite",
       fractal_file(edges("-1e400" + std::string(50, '0'), kDeepY1, kDeepX2, kDeepY2)), false, Read::refused},
      {"a long line that is no edge's",
       fractal_file(edges("-1", "-0.5", "0", "0.25"), "a1=" + std::string(60, '0') + "1\r\np1=2\r\n"), false,
       Read::refused},
      {"an edge longer than the deep reader takes",
       fractal_file(edges("-0.7" + std::string(deep_text::kMaxDeepLine, '0'), kDeepY1, kDeepX2, kDeepY2)), true,
       Read::refused},
      {"digits beyond a double on short lines", fractal_file(short_beyond), false, Read::refused},
      {"digits beyond a double on short lines with --deep", fractal_file(short_beyond), true, Read::deep},
      {"an unknown fractal", "JULIA\r\n" + fractal_file(deep_edges).substr(12), false, Read::refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::TempDir dir;
    files::write(dir / "v.fra", c.file);
    InputView view;
    std::string error;
    const bool read = read_view(dir / "v.fra", c.deep_option, view, error);
    ASSERT_EQ(read, c.want != Read::refused) << error;
    if (!read) {
      EXPECT_NE(error.find("not a valid fractal file"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(view.deep != nullptr, c.want == Read::deep);
    ValoresFractal explorer;
    const bool explorer_reads = leer_fractal(c.file, explorer);
    // The explorer refuses what only the deep reader takes, as it always has.
    if (c.want == Read::deep && !c.deep_option) {
      EXPECT_FALSE(explorer_reads);
    }
    if (c.want == Read::doubles) {
      ASSERT_TRUE(explorer_reads);
      EXPECT_EQ(texto_fractal(view.v), texto_fractal(explorer));
    }
    if (view.deep) {
      EXPECT_LT(mpfr_cmp(view.deep->x1.get(), view.deep->x2.get()), 0);
      EXPECT_LT(mpfr_cmp(view.deep->y1.get(), view.deep->y2.get()), 0);
      EXPECT_EQ(view.v.limite, 500);
      EXPECT_EQ(view.v.paleta.a1, 10);
      if (explorer_reads) {
        EXPECT_EQ(view.v.x1, explorer.x1);
        EXPECT_EQ(view.v.y2, explorer.y2);
      }
    }
  }
}

TEST(DeepViewInput, TheTextOfADeepViewReadsBackToTheSameEdges) {
  files::TempDir dir;
  files::write(dir / "v.fra", fractal_file(edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2)));
  const InputView view = input_view(dir / "v.fra", false);
  ASSERT_TRUE(view.deep);
  files::write(dir / "again.fra", view_text(view));
  const InputView again = input_view(dir / "again.fra", false);
  ASSERT_TRUE(again.deep);
  EXPECT_EQ(texto_fractal(again.v), texto_fractal(view.v));
  const deep::BigFloat* a[4] = {&view.deep->x1, &view.deep->y1, &view.deep->x2, &view.deep->y2};
  const deep::BigFloat* b[4] = {&again.deep->x1, &again.deep->y1, &again.deep->x2, &again.deep->y2};
  for (int i = 0; i < 4; ++i) {
    // The second reading may carry more bits than the first but not fewer. It is brought to the
    // first one's precision before comparing, since extra bits from converting the decimal text
    // would make matching edges differ.
    EXPECT_GE(b[i]->bits(), a[i]->bits());
    EXPECT_TRUE(mpfr_equal_p(b[i]->at(a[i]->bits()).get(), a[i]->get())) << i;
  }
}

TEST(DeepViewInput, ADeepPrintCarriesItsViewAndDrawsAgainFromIt) {
  files::TempDir dir;
  files::write(dir / "v.fra", fractal_file(edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2)));
  ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", "v.fra --size 32x24 -o print.png --pgm print.pgm");
  ASSERT_EQ(r.status, 0) << r.err;
  // The input is now the picture itself, so the view can only come from what the first run stored
  // in it. The two PGM files are compared instead of the PNGs to judge the pixels alone.
  r = run_tool(dir, dir.path(), "cardiolux-render", "print.png --size 32x24 -o again.png --pgm again.pgm");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string print = files::read(dir / "print.pgm");
  // A header of 12 bytes and one byte a pixel: 12 + 768 = 780.
  EXPECT_EQ(print.size(), 12 + 32u * 24u);
  EXPECT_TRUE(print == files::read(dir / "again.pgm"));
  // A picture of one colour would show nothing.
  EXPECT_NE(print.find_first_not_of(print[print.size() - 1], 12), std::string::npos);
}

// The view a print carries, as its text chunk holds it.
std::string carried_view(const std::string& png) {
  std::string text, error;
  EXPECT_TRUE(png_io::read_text(png, captura::kClaveVista, text, error)) << error;
  return text;
}

TEST(DeepViewInput, APrintDrawnAgainFromItsOwnFileKeepsItsTextAndItsPicture) {
  // Edges of 1 to 65 000 digits, a short one beside a long one, at 4:3 and widened at 16:9.
  const std::string long_x1 = "-0.75" + std::string(64996, '0') + "1";
  struct Case {
    const char* name;
    std::string edges;
    const char* size;
  };
  const Case cases[] = {
      {"one digit each", edges("-4", "-3", "4", "3"), "32x24"},
      {"sixty digits", edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2), "32x24"},
      {"sixty digits, widened", edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2), "32x18"},
      {"a short edge beside a long one",
       edges("-0.1017", "0", "-0.1016999999999999999999999999999999999999999", "7.5e-43"), "32x24"},
      {"65 000 digits", edges(long_x1, "-0.1", "-0.74", "-0.0925"), "32x24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::TempDir dir;
    files::write(dir / "v.fra", fractal_file(c.edges));
    const std::string size = std::string(" --deep --size ") + c.size;
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "v.fra -o 1.png --pgm 1.pgm" + size).status, 0);
    for (const char* generation : {"2", "3"}) {
      const std::string before = std::to_string(std::stoi(generation) - 1);
      const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                                 before + ".png -o " + generation + ".png --pgm " + generation + ".pgm" + size);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(carried_view(dir / (std::string(generation) + ".png")), carried_view(dir / (before + ".png")))
          << "generation " << generation;
      EXPECT_TRUE(files::read(dir / (std::string(generation) + ".pgm")) == files::read(dir / "1.pgm"))
          << "generation " << generation;
    }
    EXPECT_LT(carried_view(dir / "1.png").size(), c.edges.size() + 400) << "no more digits than it was given";
  }
}

TEST(DeepViewInput, AShortEdgeStandsWhereItsDecimalSaysAndPaddedZerosChangeNothing) {
  // x2 is 1e-43 right of x1: x1's four digits must be read as finely as x2's forty-four.
  const std::string x2 = "-0.1016999999999999999999999999999999999999999", y2 = "7.5e-44";
  files::TempDir dir;
  files::write(dir / "short.fra", fractal_file(edges("-0.1017", "0", x2, y2)));
  files::write(dir / "padded.fra", fractal_file(edges("-0.10170000000000000000", "0.000", x2 + "000", y2)));
  const InputView view = input_view(dir / "short.fra", true);
  ASSERT_TRUE(view.deep);
  deep::BigFloat exact(1000), width(1000);
  mpfr_set_str(exact.get(), "-0.1017", 10, MPFR_RNDN);
  mpfr_sub(width.get(), view.deep->x2.get(), view.deep->x1.get(), MPFR_RNDN);
  mpfr_sub(exact.get(), view.deep->x1.get(), exact.get(), MPFR_RNDN);
  mpfr_div(exact.get(), exact.get(), width.get(), MPFR_RNDN);
  EXPECT_LT(std::fabs(exact.to_double()), 1e-20) << "x1 off by that many widths";
  for (const char* file : {"short", "padded"})
    ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render",
                       std::string(file) + ".fra --deep --size 32x24 -o " + file + ".png --pgm " + file + ".pgm")
                  .status,
              0);
  EXPECT_TRUE(files::read(dir / "short.pgm") == files::read(dir / "padded.pgm"));
  EXPECT_EQ(carried_view(dir / "short.png"), carried_view(dir / "padded.png"));
}

TEST(DeepViewInput, APrintWiderThanThirtyTwoThousandPixelsReadsBack) {
  files::TempDir dir;
  files::write(dir / "v.fra", fractal_file(edges(kDeepX1, kDeepY1, kDeepX2, kDeepY2)));
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-render", "v.fra --stretch --size 40000x12 -o wide.png").status, 0);
  const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", "wide.png --size 32x24 -o again.png");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(DeepViewInput, AViewTooDeepForItsPixelsIsRefusedAndWritesNothing) {
  files::TempDir dir;
  // Needs --deep, because these lines are short and a double turns 1e-13000 into 0, which would
  // leave four equal edges.
  files::write(dir / "v.fra", fractal_file(edges("1e-13000", "1e-13000", "2e-13000", "2e-13000")));
  const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", "v.fra --deep --size 32x24 -o out.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too deep"), std::string::npos) << r.err;
  // The refusal must come before the output is created, so that no empty or partial picture stays
  // behind.
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

}  // namespace
