// The dump formats read back by independent readers, and the replay tool's command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "decoded_png.h"
#include "state_dump.h"
#include "files.h"
#include "globales.h"
#include "mandel.h"
#include "model.h"
#include "screen_files.h"
#include "tool_run.h"
#include "unprivileged.h"

#ifndef CARDIOLUX_BINARY_DIR
// The fallback keeps this file compiling when the build passes no directory; the Replay tests then
// skip themselves through REQUIRE_REPLAY_BINARY.
#define CARDIOLUX_BINARY_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

using files::TempDir;

std::string read_all(const std::string& path) { return files::read(path); }

// A screen where every entry and every 6-bit level shows up.
void paint_test_screen() {
  model::reset();
  auto& s = model::state();
  // The three formulas stay within the 6-bit range 0..63: entry 15, for example, becomes (60, 3,
  // 43), the last from 555 % 64.
  for (int i = 0; i < 16; ++i)
    s.palette[i] = {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(63 - i * 4),
                    static_cast<uint8_t>((i * 37) % 64)};
  // Replaces the (20, 43, 57) the loop gave entry 5, so it has to come after the loop. The PNG and
  // JSON tests check this entry by its numbers.
  s.palette[5] = {63, 1, 32};
  // Runs of three equal pixels, so 48 neighbours cover the 16 entries; each row starts 7 entries
  // further on, which makes a shifted or swapped row visible.
  for (int y = 0; y < model::kHeight; ++y)
    for (int x = 0; x < model::kWidth; ++x) s.pixels[y * model::kWidth + x] = (x / 3 + y * 7) & 15;
}

// Runs the replay tool from `cwd` with the given (already quoted) arguments.
ToolRun replay(const TempDir& tmp, const std::string& cwd, const std::string& args) {
  return run_tool(tmp, cwd, "cardiolux-replay", args);
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave just the helper and the test would go on. The do/while makes it a single statement.
#define REQUIRE_REPLAY_BINARY()                                                    \
  do {                                                                             \
    if (std::string(CARDIOLUX_BINARY_DIR).empty())                                 \
      GTEST_SKIP() << "CARDIOLUX_BINARY_DIR is not defined for the tests";         \
  } while (0)

TEST(Dump, PgmIsHeaderThenOneEntryPerPixel) {
  TempDir tmp;
  paint_test_screen();
  std::string error;
  ASSERT_TRUE(screen_files::write_pgm(tmp / "s.pgm", error)) << error;
  const std::string data = read_all(tmp / "s.pgm");
  const std::string header = "P5\n640 480\n15\n";
  // The size is asserted first because the memcmp below reads 640 * 480 bytes after the header and
  // would run past the end of a shorter file.
  ASSERT_EQ(data.size(), header.size() + 640u * 480u);
  EXPECT_EQ(data.substr(0, header.size()), header);
  EXPECT_EQ(0, std::memcmp(data.data() + header.size(), model::state().pixels.data(), 640 * 480));
}

TEST(Dump, PngDecodesToTheScreenThroughThePalette) {
  TempDir tmp;
  paint_test_screen();
  std::string error;
  // The second text holds quotes, braces and a colon, to show that a JSON value comes back from
  // the PNG unchanged.
  ASSERT_TRUE(screen_files::write_png(tmp / "s.png", {{"Comment", "hola"}, {"View", "{\"x\":-0.5}"}}, error))
      << error;
  DecodedPng png;
  ASSERT_TRUE(read_png(tmp / "s.png", png));
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  // Depth and colour type describe the file as stored, with 4-bit palette indexes, while the rows
  // checked below come from read_png as three bytes per pixel.
  EXPECT_EQ(png.bit_depth, 4);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.text["Comment"], "hola");
  EXPECT_EQ(png.text["View"], "{\"x\":-0.5}");

  // Entry 5 is (63, 1, 32): full scale, the smallest step and the middle.
  const int x5 = 3 * 5, y5 = 0;
  // Pixel 15 of row 0 holds 15 / 3 + 0 = 5. Asserted so that the three colour checks below are
  // known to look at entry 5.
  ASSERT_EQ(model::pixel(x5, y5), 5);
  // Literal numbers, since the comparison of the whole screen below takes its expected colours
  // from expand6 and could not notice a mistake there.
  EXPECT_EQ(png.rows[y5][x5 * 3 + 0], 255);
  EXPECT_EQ(png.rows[y5][x5 * 3 + 1], 4);
  EXPECT_EQ(png.rows[y5][x5 * 3 + 2], 130);

  const auto& s = model::state();
  // Counted and checked once, because a wrong palette would otherwise print a failure for each of
  // up to 307200 pixels.
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const model::Rgb6 c = s.palette[model::pixel(x, y)];
      const uint8_t* p = &png.rows[y][x * 3];
      if (p[0] != model::expand6(c.r) || p[1] != model::expand6(c.g) || p[2] != model::expand6(c.b))
        ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(Dump, UnwritablePathsFailWithTheReason) {
  TempDir tmp;
  std::string error;
  const std::string bad = tmp / "missing/dir/s.png";
  EXPECT_FALSE(screen_files::write_png(bad, {}, error));
  EXPECT_NE(error.find(bad), std::string::npos) << error;
  // Emptied so that the next check cannot pass on the message left by the previous failure.
  error.clear();
  EXPECT_FALSE(screen_files::write_pgm(tmp / "missing/s.pgm", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // This path is writable, so the refusal comes from the empty text key, which PNG does not allow,
  // and no picture may be left at the path.
  EXPECT_FALSE(screen_files::write_png(tmp / "k.png", {{"", "empty key"}}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(tmp / "k.png"));
}

TEST(Dump, JsonHoldsEveryGlobalWithExactDoubles) {
  TempDir tmp;
  paint_test_screen();
  // gn_Grilla_x and gzn_color are not assigned in this test, so the expectations on them below
  // check the values present after this load.
  cargar_valores_iniciales();
  // Doubles that a short decimal would lose: 0.1 + 0.2 is 0.30000000000000004, nextafter gives the
  // first double above 1, and 5e-324 is the smallest positive one.
  gf_x1 = -0.7436438870371587;
  gf_y1 = 0.1 + 0.2;
  gf_x2 = std::nextafter(1.0, 2.0);
  gf_y2 = 5e-324;
  gn_pasos = 256;
  gn_LevelZoom = 4;
  int held = 0;
  // Any non-null address will do, since the JSON holds just true or false for the pointer. It
  // points to a local, so it must not outlive this test.
  p_buf = &held;
  gu_size = 1234;
  gpf_fractal = Mandelbrot;
  std::strcpy(gs_fractal, "Mandelbrot");

  std::string error;
  ASSERT_TRUE(dump::write_json(tmp / "s.json", dump::state_json(), false, 0, error)) << error;
  const auto j = nlohmann::json::parse(read_all(tmp / "s.json"));
  // Reloaded before the first assertion that could leave the test early, so p_buf does not keep
  // pointing at the local. The check of fresh globals at the end also relies on it.
  cargar_valores_iniciales();

  for (const char* key :
       {"gf_x1", "gf_y1", "gf_x2", "gf_y2", "gn_pasos", "gn_max_x", "gn_max_y", "gn_Estilo",
        "gn_Paleta", "a1", "p1", "a2", "p2", "a3", "p3", "t1", "t2", "t3", "gzn_color",
        "gn_GrillaActiva", "gn_Grilla_x", "gn_Grilla_y", "gn_LevelZoom", "gn_MaxGrilla", "old_x",
        "old_y", "p_buf", "p_dlg", "gu_size", "gn_RangoPaleta", "gn_RangoFractal", "gpf_fractal",
        "gs_fractal", "palette", "exited", "exit_status"})
    EXPECT_TRUE(j.contains(key)) << key;

  // Compared with exact equality below: a number written with too few digits would parse to a
  // neighbouring double and fail.
  const double x1 = j["gf_x1"], y1 = j["gf_y1"], x2 = j["gf_x2"], y2 = j["gf_y2"];
  EXPECT_EQ(x1, -0.7436438870371587);
  EXPECT_EQ(y1, 0.1 + 0.2);
  EXPECT_EQ(x2, std::nextafter(1.0, 2.0));
  EXPECT_EQ(y2, 5e-324);
  EXPECT_EQ(j["gn_pasos"], 256);
  EXPECT_EQ(j["gn_LevelZoom"], 4);
  EXPECT_EQ(j["gn_Grilla_x"], 3);
  EXPECT_EQ(j["p_buf"], true);
  EXPECT_EQ(j["p_dlg"], false);
  EXPECT_EQ(j["gu_size"], 1234);
  EXPECT_EQ(j["gpf_fractal"], "Mandelbrot");
  EXPECT_EQ(j["gs_fractal"], "Mandelbrot");
  EXPECT_EQ(j["exited"], false);
  EXPECT_EQ(j["exit_status"], 0);
  ASSERT_EQ(j["gzn_color"].size(), 16u);
  EXPECT_EQ(j["gzn_color"][1], nlohmann::json({10, 8, 23}));
  ASSERT_EQ(j["palette"].size(), 16u);
  EXPECT_EQ(j["palette"][5], nlohmann::json({63, 1, 32}));

  // Freshly loaded globals: no routine chosen, nothing held.
  const auto fresh = dump::state_json();
  EXPECT_TRUE(fresh["gpf_fractal"].is_null());
  EXPECT_EQ(fresh["p_buf"], false);
  EXPECT_EQ(fresh["gs_fractal"], "");
}

TEST(Replay, CommandLineErrorsExitTwoWithOneLineAndWriteNothing) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  const std::string png = quoted(tmp / "out.png");
  // Each command line has one thing wrong, such as an unknown option, a missing value, a refused
  // number after @, two sources of keys, two outputs on the standard output, or an output that is
  // also the input.
  const std::vector<std::string> bad = {
      "--frobnicate --png " + png,
      "--png " + png + " --json",
      "--keys 'Z NoSuchKey' --png " + png,
      "--keys 'Z@0' --png " + png,
      "--keys-file " + quoted(tmp / "no-such.keys") + " --png " + png,
      "--keys-file " + quoted(tmp.path()) + " --png " + png,
      "--dir " + quoted(tmp / "no-such-dir") + " --png " + png,
      "--keys Z --keys-file " + quoted(tmp / "k") + " --png " + png,
      "--keys 'F5 F6 x@10000001' --png " + png,
      "--keys '' --png - --json -",
      "--keys-file " + quoted(tmp / "k") + " --json " + quoted(tmp / "k"),
  };
  // Written before the loop so that the cases naming k fail for their combination of options and
  // not because the file is missing.
  files::write(tmp / "k", "Z");
  for (const auto& args : bad) {
    const ToolRun run = replay(tmp, tmp.path(), args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_FALSE(run.err.empty()) << args;
    // Exactly one newline means the message is a single finished line, with no usage text after
    // it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    EXPECT_FALSE(fs::exists(tmp / "out.png")) << args;
  }
}

TEST(Replay, AKeysFileIsAFileOrAPipeUpToItsBound) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  files::write(tmp / "big.keys", std::string((16u << 20) + 1, ' '));
  files::write(tmp / "z.keys", "Z");
  // Comment lines as the scenarios have them; '#' inside a line is a key.
  files::write(tmp / "comments.keys", "# shows the grid\n  \t# an indented comment\nZ\n#\n");
  ASSERT_EQ(::mkfifo((tmp / "fifo.keys").c_str(), 0666), 0);
  struct Case {
    const char* what;
    std::string args;
    int status;
    const char* said;  // in the one line on the standard error
  };
  const Case cases[] = {
      {"an endless device", "--keys-file /dev/zero", 2, "/dev/zero: it is a device, not a file or a pipe"},
      {"a random device", "--keys-file /dev/urandom", 2, "/dev/urandom: it is a device, not a file or a pipe"},
      {"a file past the bound", "--keys-file big.keys", 2, "big.keys: it is larger than 16 MiB"},
      {"the standard input past the bound", "--keys-file - < big.keys", 2, "-: it is larger than 16 MiB"},
      {"the standard input", "--keys-file - < z.keys", 0, ""},
      {"a FIFO", "--keys-file fifo.keys", 0, ""},
      {"a file with comment lines", "--keys-file comments.keys", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(tmp / "out.json");
    // A writer for the FIFO: it opens once the tool opens the other end.
    std::thread feeder;
    if (c.args.find("fifo") != std::string::npos) feeder = std::thread([&] { files::write(tmp / "fifo.keys", "Z"); });
    const ToolRun run = replay(tmp, tmp.path(), c.args + " --json out.json");
    if (feeder.joinable()) feeder.join();
    EXPECT_EQ(run.status, c.status);
    if (c.status != 0) {
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(fs::exists(tmp / "out.json"));
    } else {
      EXPECT_EQ(nlohmann::json::parse(files::read(tmp / "out.json"))["gn_GrillaActiva"], 1) << "Z showed the grid";
    }
  }
}

TEST(Replay, HelpShowsUsageAndExitsZero) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  const ToolRun run = replay(tmp, tmp.path(), "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--keys"), std::string::npos);
  EXPECT_NE(run.out.find("example"), std::string::npos);
}

TEST(Replay, RelativeOutputsLandInTheStartingDirectoryNotDir) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  fs::create_directories(tmp / "from");
  fs::create_directories(tmp / "work");
  // Both --dir and the outputs are given relative to "from". If outputs were resolved after
  // changing to ../work, s.json would land in "work" and the checks below would fail.
  const ToolRun run = replay(tmp, tmp / "from", "--keys '' --dir ../work --json s.json --pgm s.pgm");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(tmp / "from/s.pgm"));
  ASSERT_TRUE(fs::exists(tmp / "from/s.json"));
  EXPECT_FALSE(fs::exists(tmp / "work/s.json"));
  const auto j = nlohmann::json::parse(read_all(tmp / "from/s.json"));
  EXPECT_EQ(j["exited"], false);  // no keys: the script ran out at the first wait
}

TEST(Replay, UnwritableOutputExitsOne) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  // The command line itself is valid here, so the status is 1 for a failed write, not the 2 that a
  // bad command line gives.
  const ToolRun run = replay(tmp, tmp.path(), "--keys '' --png " + quoted(tmp / "missing/out.png"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("out.png"), std::string::npos) << run.err;
}

TEST(Replay, TheJsonIsTheStateTheScriptLeft) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  // x1 is written as -0 to follow the sign of a negative zero from the slot file through the
  // program into the JSON.
  files::write(tmp / "work/fra/7.fra",
               "MANDELBROT\r\nx1=-0\r\ny1=-1\r\nx2=1\r\ny2=1\r\na1=1\r\np1=2\r\na2=3\r\np2=4\r\n"
               "a3=5\r\np3=0\r\nlm=64\r\n");
  struct Case { const char* keys; bool grid_held; };
  // Both scripts begin with the same keys; the second goes on to leave the program, so the
  // difference in p_buf and gu_size comes from the exit.
  for (const Case& c : {Case{"F 7 Z", true}, Case{"F 7 Z Esc S", false}}) {
    const ToolRun run = replay(tmp, tmp.path(), std::string("--dir work --json s.json --keys '") + c.keys + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = read_all(tmp / "s.json");
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j["p_buf"], c.grid_held) << c.keys << ": the exit releases it, running out does not";
    EXPECT_EQ(j["gu_size"], c.grid_held ? 38805 : 0) << c.keys;
    // A bare -0 in the JSON would parse as an integer and lose its sign, so the type is asserted
    // before the sign is looked at.
    ASSERT_TRUE(j["gf_x1"].is_number_float()) << text;
    // signbit is needed because -0.0 == 0.0 holds and an equality check would accept either.
    EXPECT_TRUE(std::signbit(j["gf_x1"].get<double>())) << "-0.0 stays -0.0";
    EXPECT_NE(text.find("\"gf_x1\": -0.0,"), std::string::npos) << text;
    EXPECT_TRUE(j["gf_x2"].is_number_float()) << "1.0 stays a double";
  }
}

TEST(Replay, ACaptureKeySavesAsTheWindowDoesAndTheJsonHoldsItsTitle) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  fs::create_directories(tmp / "work");
  const ToolRun run = replay(tmp, tmp.path(), "--dir work --json s.json --keys 'Z PrintScreen'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(tmp / "work/cardiolux-0001.png")) << "in the working directory";
  const auto j = nlohmann::json::parse(read_all(tmp / "s.json"));
  // value() with a default turns a missing title into a failed comparison instead of an exception.
  EXPECT_EQ(j.value("title", ""), "captura guardada en cardiolux-0001.png");
  EXPECT_EQ(j["gn_GrillaActiva"], 1);

  // The same run without the capture, written to another name so that the first run's JSON cannot
  // be read by mistake.
  const ToolRun plain = replay(tmp, tmp.path(), "--dir work --json t.json --keys 'Z'");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(nlohmann::json::parse(read_all(tmp / "t.json")).contains("title"))
      << "no capture, no title";
}

TEST(Replay, OutputsGoToTheStandardOutputAFifoOrADeviceWithoutReplacingThem) {
  REQUIRE_REPLAY_BINARY();
  TempDir tmp;
  const ToolRun to_stdout = replay(tmp, tmp.path(), "--keys '' --pgm -");
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  // The header is 3 + 8 + 3 = 14 bytes, so the total is 307214; a message mixed into the standard
  // output would change it.
  EXPECT_EQ(to_stdout.out.size(), 14 + 640u * 480u);
  EXPECT_EQ(to_stdout.out.rfind("P5\n640 480\n15\n", 0), 0u);

  const std::string fifo = tmp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::string received;
  // Opening a FIFO for reading blocks until a writer opens it, so on this thread the tool would
  // never be started.
  std::thread reader([&] { received = files::read(fifo); });
  const ToolRun through_fifo = replay(tmp, tmp.path(), "--keys '' --json " + quoted(fifo));
  // Joined before any assertion and before received is read: the thread fills that string, and
  // destroying a thread still joinable ends the process.
  reader.join();
  EXPECT_EQ(through_fifo.status, 0) << through_fifo.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(nlohmann::json::accept(received)) << received;
  // Making a device node takes root, so a run by an ordinary user ends with the FIFO.
  if (running_as_root()) {  // a private copy of /dev/null
    const std::string node = tmp / "null";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(replay(tmp, tmp.path(), "--keys '' --png " + quoted(node)).status, 0);
    EXPECT_TRUE(fs::is_character_file(node));
  }
}

}  // namespace
