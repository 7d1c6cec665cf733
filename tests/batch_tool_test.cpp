// What the batch tools share, in-process: their command lines and refusals, the progress
// line, and the band loop that draws their pictures.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch_tool.h"
#include "column_pool.h"
#include "drawings.h"
#include "files.h"
#include "oracle_mandelbrot.h"
#include "picture_bands.h"
#include "print_colours.h"
#include "progress.h"
#include "tool_options.h"

namespace {

using batch_tool::Ending;

// What `f` gave, or "refused N: reason" when it ended the tool.
std::string outcome(const std::function<std::string()>& f) {
  // A refusal travels as a thrown Ending; turned into text, it lets one table column hold both
  // good results and refusals.
  try {
    return f();
  } catch (const Ending& e) {
    return "refused " + std::to_string(e.status) + ": " + e.text;
  }
}

// The words of a command line after the program's name.
struct CommandLine {
  // The words are moved into the member before their addresses are taken, because a short string
  // keeps its characters inside the string object. The program's name takes the first place, so
  // three words give an argc of 4.
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
    argv_.push_back(const_cast<char*>("tool"));
    for (std::string& w : words_) argv_.push_back(w.data());
  }
  int argc() { return static_cast<int>(argv_.size()); }
  char** argv() { return argv_.data(); }

 private:
  // argv_ points into these strings, so words_ must not change after construction, and a copied
  // object would still point at the words of the first.
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// Each reader gets good values at its bounds and bad ones just past them. 4294967936 is 2^32 +
// 640, which would pass for 640 if it were cut to 32 bits, and the count of twenty nines does not
// fit in 64 bits. Leading zeros are fine in a count, where 007 is 7, but a style has to be exactly
// 0 or 1.
TEST(BatchTool, OptionValuesAreReadOrRefusedInOneWording) {
  using tool_options::Size;
  auto size = [](const std::string& t) {
    const Size s = tool_options::size_value(t, {16, 12}, {16384, 12288});
    return std::to_string(s.width) + "x" + std::to_string(s.height);
  };
  // The name given here is the one the refusal repeats: "bad frame rate '0'".
  auto count = [](const std::string& t) {
    return std::to_string(tool_options::count_value(t, "frame rate", 1, 240));
  };
  auto style = [](const std::string& t) { return std::to_string(tool_options::style_value(t)); };
  auto supersample = [](const std::string& t) { return std::to_string(tool_options::supersample_value(t)); };
  struct Case {
    std::function<std::string(const std::string&)> read;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {size, "640x480", "640x480"},
      {size, "16X12", "16x12"},
      {size, "16384x12288", "16384x12288"},
      {size, "16385x12288", "refused 2: bad size '16385x12288': from 16x12 up to 16384x12288"},
      {size, "15x12", "refused 2: bad size '15x12': from 16x12 up to 16384x12288"},
      {size, "640", "refused 2: bad size '640': from 16x12 up to 16384x12288"},
      {size, "-640x480", "refused 2: bad size '-640x480': from 16x12 up to 16384x12288"},
      {size, "640x 480", "refused 2: bad size '640x 480': from 16x12 up to 16384x12288"},
      {size, "640x480x", "refused 2: bad size '640x480x': from 16x12 up to 16384x12288"},
      {size, "4294967936x480", "refused 2: bad size '4294967936x480': from 16x12 up to 16384x12288"},
      {size, "x", "refused 2: bad size 'x': from 16x12 up to 16384x12288"},
      {count, "30", "30"},
      {count, "007", "7"},
      {count, "0", "refused 2: bad frame rate '0': 1 to 240"},
      {count, "241", "refused 2: bad frame rate '241': 1 to 240"},
      {count, "+5", "refused 2: bad frame rate '+5': 1 to 240"},
      {count, "", "refused 2: bad frame rate '': 1 to 240"},
      {count, "99999999999999999999", "refused 2: bad frame rate '99999999999999999999': 1 to 240"},
      {style, "0", "0"},
      {style, "1", "1"},
      {style, "2", "refused 2: bad style '2': 0 or 1"},
      {style, "01", "refused 2: bad style '01': 0 or 1"},
      {supersample, "4", "4"},
      {supersample, "5", "refused 2: bad supersample '5': 1 to 4"},
      {supersample, "0", "refused 2: bad supersample '0': 1 to 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome([&] { return c.read(c.text); }), c.want) << c.text;
}

// A lone "-" is a word and not an option. Help wins over what stands before it: in the fourth case
// the loop would refuse --size with status 2, yet the outcome is the usage text with status 0.
TEST(BatchTool, TheCommandLineIsReadWordByWord) {
  struct Case {
    std::vector<std::string> words;
    const char* want;  // each word as read, "option" or "word", or how it ended
  };
  const Case cases[] = {
      {{"in.fra", "-o", "out.png", "-"}, "word in.fra, -o=out.png, word -"},
      {{"-o"}, "refused 2: -o needs a value"},
      {{"--frobnicate", "x"}, "refused 2: unknown option '--frobnicate' (see --help)"},
      {{"in.fra", "--size", "bad", "--help"}, "refused 0: USAGE"},
      {{"-h"}, "refused 0: USAGE"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    CommandLine line(c.words);
    const std::string got = outcome([&] {
      // Built inside the lambda, so that an Ending thrown as early as the constructor is caught by
      // outcome as well.
      tool_options::Arguments args(line.argc(), line.argv(), "USAGE");
      std::string read;
      // next() steps to a word, word() gives the current one and value() takes the one after it.
      // With "-o" as the last word value() has nothing to take and refuses.
      while (args.next()) {
        if (!read.empty()) read += ", ";
        // Known options are compared first, since is_option() holds for them too and would send
        // them to the refusal.
        if (args.word() == "-o") read += "-o=" + args.value();
        else if (args.is_option()) args.refuse_unknown();
        else read += "word " + args.word();
      }
      return read;
    });
    EXPECT_EQ(got, c.want);
  }
}

// Work that returns gives 0, a refusal gives its own status, and ending with a text counts as
// success.
TEST(BatchTool, RunGivesTheStatusTheWorkEndedWith) {
  EXPECT_EQ(batch_tool::run("tool", [] {}), 0);
  EXPECT_EQ(batch_tool::run("tool", [] { batch_tool::refuse(batch_tool::kFailed, "no"); }), 1);
  EXPECT_EQ(batch_tool::run("tool", [] { batch_tool::refuse(batch_tool::kBadOption, "no"); }), 2);
  EXPECT_EQ(batch_tool::run("tool", [] { batch_tool::end_with_text(""); }), 0);
}

// A signal gives its status to a run it ended early, whatever the reason the work gives;
// a run whose work went on to its end (the signal came after its last commit) ended well.
TEST(BatchTool, AStoppingSignalGivesItsStatusToARunItEndedEarly) {
  struct Case {
    int signal;
    void (*then)();  // what the work does after the signal
    bool goes_on;    // to its end
  };
  const Case cases[] = {
      {SIGINT, [] { batch_tool::stop_if_asked(); }, false},
      {SIGTERM, [] { batch_tool::refuse(batch_tool::kFailed, "a write the signal cut short"); }, false},
      {SIGHUP, [] {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::strsignal(c.signal));
    bool went_on = false;
    const int status = batch_tool::run("tool", [&] {
      ::raise(c.signal);
      EXPECT_EQ(batch_tool::stop_signal(), c.signal);
      c.then();
      went_on = true;
    });
    EXPECT_EQ(status, c.goes_on ? 0 : 128 + c.signal);
    EXPECT_EQ(went_on, c.goes_on);
  }
  EXPECT_EQ(batch_tool::run("tool", [] { batch_tool::stop_if_asked(); }), 0) << "a run of its own";
}

// The files are compared, not the spelling of their paths: a detour through ".." and a symbolic
// link both reach the input. An empty output is kept. The refusal says "the input" when there is
// one and "an input" when there are several.
TEST(BatchTool, AnOutputThatReachesAnInputIsRefused) {
  files::TempDir dir;
  files::write(dir / "fra/7.fra", "x");
  std::filesystem::create_symlink(dir / "fra/7.fra", dir / "link.fra");
  const std::string input = dir / "fra/7.fra";
  struct Case {
    std::string output;
    std::vector<std::string> inputs;
    const char* want;
  };
  const Case cases[] = {
      {dir / "out.png", {input}, "kept"},
      {"", {input}, "kept"},
      {dir / "fra/../fra/7.fra", {input}, "refused 2: output DIR/fra/../fra/7.fra is the input"},
      {dir / "link.fra", {dir / "other.fra", input}, "refused 2: output DIR/link.fra is an input"},
  };
  for (const Case& c : cases) {
    std::string got = outcome([&] {
      tool_options::refuse_if_input(c.output, c.inputs);
      return std::string("kept");
    });
    const std::string prefix = dir.path().string();
    // The temporary folder's path differs from run to run, so it is replaced by DIR to match the
    // table.
    if (const auto at = got.find(prefix); at != std::string::npos) got.replace(at, prefix.size(), "DIR");
    EXPECT_EQ(got, c.want) << c.output;
  }
}

// Share and bar are rounded down, so 100% appears only when all is done: 4799 of 4800 is 99% and
// 29 of 30 marks. The time left assumes the pace so far: 1200 rows in 10 seconds leave 3600 rows,
// hence 30 seconds. At no elapsed time there is no pace, and a question mark stands in.
TEST(Progress, TheLineShowsTheShareTheUnitsAndTheTimeLeft) {
  struct Case {
    long done, total;
    double elapsed;
    const char* want;
  };
  const Case cases[] = {
      {0, 4800, 0, "[                              ]   0%  row 0/4800  ? left"},
      {1200, 4800, 10, "[#######                       ]  25%  row 1200/4800  0:30 left"},
      {4799, 4800, 4799, "[############################# ]  99%  row 4799/4800  0:01 left"},
      {4800, 4800, 100, "[##############################] 100%  row 4800/4800  0:00 left"},
      {1, 2, 3700, "[###############               ]  50%  row 1/2  1:01:40 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress::line(c.done, c.total, "row", c.elapsed), c.want);
}

class PictureBandsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early, so a kernel and thread count chosen by one
  // test do not stay for the next.
  void TearDown() override { drawings::restore_renderer(); }
};

// Wider and taller than one tile of the band renderer, so that tiles start at a left edge
// past 0 and bands at a top past 0; the band loop's consumer swaps the storage as the PNG
// writer does.
TEST_F(PictureBandsTest, APrintOfManyTilesAndBandsIsThePlainIteration) {
  // The bands start at row 10 and not at 0, so the expected bytes are compared from offset 10 *
  // 1100 = 11000 on, at one byte a pixel.
  constexpr int kWidth = 1100, kHeight = 300, kLimit = 120, kFirst = 10;
  const PictureRequest request{-2.1, -1.1, 0.6, 1.15, kLimit, kWidth, kHeight, 1, 0, {}};
  const std::vector<uint8_t> want = oracle_print(request.x1, request.y1, request.x2, request.y2, kWidth, kHeight, kLimit, 0);
  for (const MandelKernelEntry* k : mandel_kernels_available())
    for (const int threads : {1, drawings::hardware_threads()}) {
      SCOPED_TRACE(std::string(k->name) + " on " + std::to_string(threads) + " threads");
      mandel_set_kernel(k);
      mandel_set_threads(threads);
      PictureBands bands(request);
      std::vector<uint8_t> got;
      int next_top = kFirst;
      // Bands have to arrive in order, without gap or overlap: each top is the previous top plus
      // its rows.
      for_each_band(bands, kFirst, kHeight, [&](std::vector<uint8_t>& band, int top, int rows) {
        EXPECT_EQ(top, next_top);
        next_top = top + rows;
        // A band's rows lie stride() bytes apart, which may be more than the width, so the first
        // kWidth bytes of each row are taken.
        for (int r = 0; r < rows; ++r)
          got.insert(got.end(), &band[r * bands.stride()], &band[r * bands.stride()] + kWidth);
        // The band loop gets back other storage of the same size, full of 99s; it has to draw the
        // next band there and rely on nothing it left in the old one.
        std::vector<uint8_t> other(band.size(), 99);
        band.swap(other);
      });
      // Catches a loop that stops early, as the check on each top cannot.
      EXPECT_EQ(next_top, kHeight);
      EXPECT_TRUE(got == std::vector<uint8_t>(want.begin() + kFirst * kWidth, want.end()));
    }
}

TEST_F(PictureBandsTest, ASupersampledPictureAveragesThePointsOfEachPixel) {
  constexpr int kWidth = 550, kHeight = 150, kLimit = 90;
  ValoresPaleta waves{10, 2, 40, 3, 63, 5};
  const PictureRequest request{-2.1, -1.1, 0.6, 1.15, kLimit, kWidth, kHeight, 2, 1, generated_palette(waves)};
  // The oracle computes 1100x300 points over the same view, and average makes each pixel of the
  // 550x150 picture from a block of 2x2 of them.
  const std::vector<uint8_t> points = oracle_print(request.x1, request.y1, request.x2, request.y2, 2 * kWidth, 2 * kHeight, kLimit, 1);
  std::vector<uint8_t> want(kWidth * 3 * kHeight);
  average(points.data(), 2 * kWidth, kWidth, kHeight, 2, request.palette, want.data());
  PictureBands bands(request);
  ASSERT_TRUE(bands.rgb());
  // The comparison below needs rows without padding, 550 * 3 = 1650 bytes each, as want has them.
  ASSERT_EQ(bands.stride(), kWidth * 3u);
  std::vector<uint8_t> got(bands.stride() * kHeight);
  bands.draw(0, kHeight, got.data());
  EXPECT_TRUE(got == want);
}

// A part of a picture drawn alone (as a pyramid's blocks are) is that part of the whole; the
// supersampled one wide enough that its points are computed in several pieces a row.
TEST_F(PictureBandsTest, APartOfAPictureIsThatPartOfTheWhole) {
  struct Case {
    int width, height, supersample;
    int top, rows, left, columns;
  };
  // Both parts start away from the left and top edges. The second reaches the right edge, 1000 +
  // 1100 = 2100, and takes 4400 points a row.
  const Case cases[] = {{1100, 300, 1, 37, 170, 333, 700}, {2100, 20, 4, 3, 14, 1000, 1100}};
  const png_io::Palette palette = generated_palette({10, 2, 40, 3, 63, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.supersample);
    // A supersampled picture has three bytes a pixel, a plain one a single byte.
    const int n = c.supersample, bytes = n > 1 ? 3 : 1;
    const PictureRequest request{-2.1, -1.1, 0.6, 1.15, 60, c.width, c.height, n, 1, palette};
    const std::vector<uint8_t> points =
        oracle_print(request.x1, request.y1, request.x2, request.y2, n * c.width, n * c.height, request.limit, 1);
    std::vector<uint8_t> want = points;
    if (n > 1) {
      want.resize(static_cast<size_t>(c.width) * 3 * c.height);
      average(points.data(), static_cast<size_t>(n) * c.width, c.width, c.height, n, palette, want.data());
    }
    PictureBands bands(request);
    // The part has a stride of its own, worked out from its columns and not from the width of the
    // whole picture.
    const size_t stride = band_renderer::row_stride(c.columns * bytes);
    std::vector<uint8_t> part(stride * c.rows);
    bands.draw(c.top, c.rows, c.left, c.columns, part.data(), stride);
    for (int r = 0; r < c.rows; ++r) {
      // Finds the part's row in the whole picture, which has no padding. In the first case row 0
      // starts at 37 * 1100 + 333 = 41033; in the second at (3 * 2100 + 1000) * 3 = 21900.
      const uint8_t* expected = &want[(static_cast<size_t>(c.top + r) * c.width + c.left) * bytes];
      ASSERT_TRUE(std::equal(expected, expected + c.columns * bytes, &part[stride * r])) << "row " << r;
    }
  }
}

}  // namespace
