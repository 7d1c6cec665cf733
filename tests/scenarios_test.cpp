// Whole-program scenarios: every tests/scenarios/NAME.keys is a key script that the explorer runs
// on the headless backend, once on each kernel of the table this processor runs; every run must
// leave what NAME.json (a hash of the palette entries, the palette, the globals, how the run
// ended, the slot files written) and NAME.png (the screen at half size) hold. With
// CARDIOLUX_UPDATE_SCENARIOS=1 the run on the table's first kernel, the plain iteration,
// rewrites both files instead (tests/scenarios/update.sh) and the others check them. A
// scenario whose name starts with deep_ runs in deep mode (cardiolux --deep).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "decoded_png.h"
#include "drawings.h"
#include "state_dump.h"
#include "explorer.h"
#include "files.h"
#include "headless.h"
#include "kernels.h"
#include "model.h"
#include "modo_profundo.h"
#include "png_reader.h"
#include "pc_random.h"
#include "png_writer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The stored picture is the screen averaged over 2 x 2 blocks: a quarter of the bytes, and a
// one-pixel change still shows. The entry hash is what makes the comparison exact.
constexpr int kShrink = 2;
constexpr int kSmallWidth = model::kWidth / kShrink;
constexpr int kSmallHeight = model::kHeight / kShrink;

using Rgb = std::vector<uint8_t>;  // rows of 8-bit RGB, top to bottom

fs::path folder() { return fs::path(CARDIOLUX_SOURCE_DIR) / "tests" / "scenarios"; }

bool updating() {
  const char* v = std::getenv("CARDIOLUX_UPDATE_SCENARIOS");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::vector<std::string> scenario_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder(), ec))
    if (e.path().extension() == ".keys") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Script {
  std::string description;  // the first comment line
  std::string keys;         // the tokens, one space apart
};

// The keys as the replay driver reads a keys file; the first comment line describes it.
Script read_script(const fs::path& path) {
  Script s;
  const std::string text = files::read(path);
  std::istringstream in(text);
  for (std::string line; s.description.empty() && std::getline(in, line);) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] != '#') continue;
    const auto words = line.find_first_not_of("# \t", start);
    if (words != std::string::npos)
      s.description = line.substr(words, line.find_last_not_of(" \t\r") + 1 - words);
  }
  std::istringstream tokens(headless::without_comment_lines(text));
  for (std::string token; tokens >> token;) s.keys += (s.keys.empty() ? "" : " ") + token;
  return s;
}

uint64_t fnv1a64(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

// The files a run left in its working directory (the slots it saved), by relative path.
json files_left(const fs::path& dir) {
  json files = json::object();
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).generic_string()] = files::read(e.path());
  return files;
}

// What a run left, in the form NAME.json keeps it.
json observe(const std::string& keys, const explorer::Run& run, const fs::path& dir) {
  const auto& pixels = model::state().pixels;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(fnv1a64(pixels.data(), pixels.size())));
  json state = dump::state_json();
  json j;
  j["keys"] = keys;
  j["entries_fnv1a64"] = hash;
  j["palette"] = state["palette"];
  state.erase("palette");
  j["exited"] = run.exited;
  j["exit_status"] = run.status;
  j["state"] = state;
  j["files"] = files_left(dir);
  return j;
}

// One member or one array of arrays' element a line, everything else compact: a change of
// state is one line of `git diff`.
std::string format(const json& v, int indent = 0) {
  const std::string pad(indent + 2, ' ');
  const bool nested_array = v.is_array() && !v.empty() && v.front().is_structured();
  if ((v.is_object() && !v.empty()) || nested_array) {
    std::string s = v.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (const auto& item : v.items()) {
      s += first ? "" : ",\n";
      s += pad + (v.is_object() ? json(item.key()).dump() + ": " : "");
      s += format(item.value(), indent + 2);
      first = false;
    }
    return s + "\n" + std::string(indent, ' ') + (v.is_object() ? "}" : "]");
  }
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

void differences(const json& want, const json& got, const std::string& where,
                 std::vector<std::string>& out) {
  if (want == got) return;
  if (want.is_object() && got.is_object()) {
    for (const auto& item : want.items())
      if (!got.contains(item.key())) out.push_back(where + item.key() + ": only expected");
    for (const auto& item : got.items()) {
      if (!want.contains(item.key())) out.push_back(where + item.key() + ": not expected");
      else differences(want[item.key()], item.value(), where + item.key() + ".", out);
    }
    return;
  }
  std::string name = where.substr(0, where.size() - 1);
  if (want.is_array() && got.is_array() && want.size() == got.size() && !want.empty() &&
      want.front().is_structured()) {
    for (size_t i = 0; i < want.size(); ++i)
      differences(want[i], got[i], name + "[" + std::to_string(i) + "].", out);
    return;
  }
  out.push_back(name + ": want " + format(want) + ", got " + format(got));
}

// The screen through the palette.
Rgb screen_rgb() {
  const model::State& s = model::state();
  Rgb rgb(model::kWidth * model::kHeight * 3);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    const model::Rgb6 c = s.palette[s.pixels[i] & 15];
    rgb[i * 3 + 0] = model::expand6(c.r);
    rgb[i * 3 + 1] = model::expand6(c.g);
    rgb[i * 3 + 2] = model::expand6(c.b);
  }
  return rgb;
}

Rgb shrink(const Rgb& full) {
  Rgb small(kSmallWidth * kSmallHeight * 3);
  for (int y = 0; y < kSmallHeight; ++y)
    for (int x = 0; x < kSmallWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < kShrink; ++dy)
          for (int dx = 0; dx < kShrink; ++dx)
            sum += full[((y * kShrink + dy) * model::kWidth + x * kShrink + dx) * 3 + c];
        small[(y * kSmallWidth + x) * 3 + c] =
            static_cast<uint8_t>((sum + kShrink * kShrink / 2) / (kShrink * kShrink));
      }
  return small;
}

bool write_rgb(const fs::path& path, const Rgb& rgb, int width, int height, std::string& error) {
  png_io::Writer writer;
  return writer.open_rgb(path.string(), width, height, {}, error) &&
         writer.write_rows(rgb.data(), height, error) && writer.finish(error);
}

// The stored picture, or empty when it is missing or not one of ours.
Rgb read_small(const fs::path& path) {
  DecodedPng png;
  if (!read_png(path.string(), png) || png.width != kSmallWidth || png.height != kSmallHeight ||
      png.bit_depth != 8 || png.color_type != PNG_COLOR_TYPE_RGB)
    return {};
  Rgb rgb;
  for (const auto& row : png.rows) rgb.insert(rgb.end(), row.begin(), row.end());
  return rgb;
}

// The stored picture at screen size, to flip between it and the screen.
Rgb enlarge(const Rgb& small) {
  Rgb full(model::kWidth * model::kHeight * 3);
  for (int y = 0; y < model::kHeight; ++y)
    for (int x = 0; x < model::kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        full[(static_cast<size_t>(y) * model::kWidth + x) * 3 + c] =
            small[(static_cast<size_t>(y / kShrink) * kSmallWidth + x / kShrink) * 3 + c];
  return full;
}

// The blocks that differ in the stored picture, in red over the dimmed screen.
Rgb diff_picture(const Rgb& got_full, const Rgb& got_small, const Rgb& want_small) {
  Rgb diff(got_full.size());
  for (int y = 0; y < model::kHeight; ++y)
    for (int x = 0; x < model::kWidth; ++x) {
      const size_t i = (static_cast<size_t>(y) * model::kWidth + x) * 3;
      const size_t b = (static_cast<size_t>(y / kShrink) * kSmallWidth + x / kShrink) * 3;
      const bool differs = want_small.empty() || !std::equal(&got_small[b], &got_small[b + 3],
                                                             &want_small[b]);
      for (int c = 0; c < 3; ++c)
        diff[i + c] = differs ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(got_full[i + c] / 3);
    }
  return diff;
}

// Where a failed scenario leaves what it saw: the test runner's outputs directory when it names
// one, otherwise the build directory.
fs::path failure_folder(const std::string& name) {
  const char* outputs = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const fs::path root = outputs && *outputs ? fs::path(outputs) : fs::path(CARDIOLUX_BINARY_DIR);
  return fs::absolute(root / "scenario-failures" / name);
}

using ScenarioOnKernel = std::tuple<std::string, std::string>;  // the scenario, the kernel

class Scenario : public testing::TestWithParam<ScenarioOnKernel> {
 protected:
  void TearDown() override {
    mandel_set_kernel(nullptr);
    profundo::encender(false);
  }
};

TEST_P(Scenario, Run) {
  const std::string& name = std::get<0>(GetParam());
  const MandelKernelEntry* kernel = mandel_kernel_named(std::get<1>(GetParam()));
  ASSERT_NE(kernel, nullptr);
  const bool writes = updating() && kernel == mandel_kernels().begin();
  const fs::path keys_path = folder() / (name + ".keys");
  const fs::path json_path = folder() / (name + ".json");
  const fs::path png_path = folder() / (name + ".png");
  const fs::path failures = failure_folder(name) / kernel->name;
  std::error_code ec;
  fs::remove_all(failures, ec);

  const Script script = read_script(keys_path);
  std::vector<headless::ScriptKey> parsed;
  std::string error;
  ASSERT_TRUE(headless::parse_script(script.keys, parsed, error))
      << keys_path.string() << ": bad key script: " << error;

  json got;
  Rgb got_full;
  {
    files::InTempDir dir;  // slot files stay with the scenario
    pc_random::srand(1);         // as in a fresh process, for a path that draws before it seeds
    mandel_set_kernel(kernel);
    profundo::encender(name.rfind("deep_", 0) == 0);  // as cardiolux --deep
    const explorer::Run run = explorer::run(script.keys);
    got = observe(script.keys, run, dir.path());
    got_full = screen_rgb();
  }
  const Rgb got_small = shrink(got_full);

  if (writes) {
    std::ofstream(json_path, std::ios::binary) << format(got) << '\n';
    ASSERT_TRUE(write_rgb(png_path, got_small, kSmallWidth, kSmallHeight, error)) << error;
    return;
  }

  std::vector<std::string> problems;
  json want;
  if (!fs::exists(json_path)) {
    problems.push_back("no expectations in " + json_path.filename().string() +
                       ": check the run, then write them with tests/scenarios/update.sh");
  } else {
    try {
      want = json::parse(files::read(json_path));
    } catch (const json::exception& e) {
      problems.push_back(json_path.filename().string() + " is not JSON: " + e.what());
    }
    if (!want.is_null()) differences(want, got, "", problems);
  }
  const Rgb want_small = read_small(png_path);
  if (want_small.empty())
    problems.push_back(png_path.filename().string() + " is missing or not a " +
                       std::to_string(kSmallWidth) + "x" + std::to_string(kSmallHeight) +
                       " RGB picture: write it with tests/scenarios/update.sh");
  else if (want_small != got_small)
    problems.push_back("the picture differs from " + png_path.filename().string());
  else if (!want.is_null() && want.value("entries_fnv1a64", "") != got["entries_fnv1a64"])
    problems.push_back("(the pictures agree: the entries differ only where their colours agree)");
  if (problems.empty()) return;

  fs::create_directories(failures);
  std::string text;
  for (const auto& p : problems) text += p + "\n";
  std::ofstream(failures / "state-diff.txt", std::ios::binary) << text;
  std::ofstream(failures / "got.json", std::ios::binary) << format(got) << '\n';
  if (fs::exists(json_path)) fs::copy_file(json_path, failures / "want.json", ec);
  std::string write_error;
  const auto write = [&](const char* file, const Rgb& rgb) {
    if (write_error.empty())
      write_rgb(failures / file, rgb, model::kWidth, model::kHeight, write_error);
  };
  write("got.png", got_full);
  if (!want_small.empty()) write("want.png", enlarge(want_small));
  write("diff.png", diff_picture(got_full, got_small, want_small));
  ADD_FAILURE() << name << ".keys (" << script.description << ") on " << kernel->name << ": '"
                << script.keys << "'\n"
                << text << "got/want/diff pictures, got.json and state-diff.txt in "
                << failures.string() << (write_error.empty() ? "" : "\n(" + write_error + ")");
}

// NAME_KERNEL.
std::string scenario_test_name(const testing::TestParamInfo<ScenarioOnKernel>& info) {
  std::string n = std::get<0>(info.param) + "_" + std::get<1>(info.param);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Scenario,
                         testing::Combine(testing::ValuesIn(scenario_names()),
                                          testing::ValuesIn(drawings::kernel_names())),
                         scenario_test_name);

// An expectation whose script was renamed or removed would otherwise lie there unchecked.
TEST(ScenariosFolder, EveryExpectationHasItsScript) {
  for (const auto& e : fs::directory_iterator(folder())) {
    const auto ext = e.path().extension();
    if (ext != ".json" && ext != ".png") continue;
    fs::path keys = e.path();
    keys.replace_extension(".keys");
    EXPECT_TRUE(fs::exists(keys)) << e.path().filename().string() << " has no "
                                  << keys.filename().string();
  }
}

}  // namespace
