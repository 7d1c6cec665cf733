// Runs the explorer on the headless backend from a key script and writes what it left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "backend.h"
#include "captura.h"
#include "state_dump.h"
#include "fractal.h"
#include "headless.h"
#include "program_end.h"
#include "retrying_calls.h"
#include "safe_file.h"
#include "modo_profundo.h"
#include "screen_files.h"

namespace {

const char* const kUsage =
    "usage: cardiolux-replay [--keys 'SCRIPT' | --keys-file FILE] [--dir DIR] [--deep]\n"
    "                        [--png FILE] [--pgm FILE] [--json FILE]\n"
    "\n"
    "Runs the explorer without a window, typing the keys of SCRIPT, and writes the\n"
    "screen and the state it ended with.\n"
    "\n"
    "  --keys SCRIPT     keys separated by spaces: a printable character (Z, 3, +),\n"
    "                    Enter Esc Space Tab Backspace F1..F12 Up Down Left Right\n"
    "                    PgUp PgDn Home End Ins Del, with Shift+ Ctrl+ Alt+ before\n"
    "                    them; KEY@N (N up to 10000000) delivers the key at the\n"
    "                    N-th keyboard poll instead of at the next wait;\n"
    "                    PrintScreen or Ctrl+F5 saves a capture as the window does;\n"
    "                    Click:X,Y DoubleClick:X,Y RightClick:X,Y WheelUp:X,Y\n"
    "                    WheelDown:X,Y point at picture pixel X,Y (0-639, 0-479;\n"
    "                    outside it is the bars around the picture) and give the\n"
    "                    keys the window gives for them, at the next wait\n"
    "  --keys-file FILE  read the script from FILE (a file or a pipe, - for the\n"
    "                    standard input; at most 16 MiB); a line whose first\n"
    "                    character other than a space is # is a comment\n"
    "  --dir DIR         run in DIR (where the pal/ and fra/ slot files live)\n"
    "  --deep            the explorer in deep mode, as cardiolux --deep\n"
    "  --png FILE        the screen as a 640x480 PNG of its 16 colours, as shown\n"
    "  --pgm FILE        the palette entry of each pixel as a PGM (maxval 15)\n"
    "  --json FILE       every global as the script left it, the palette, how the\n"
    "                    run ended, and the title the last capture left, if any\n"
    "                    (one output may be -, the standard output)\n"
    "  --help            this text\n"
    "\n"
    "The run ends when the program exits or waits for a key with none left. The exit\n"
    "status is 0 whatever the program did, 1 when an output can't be written, 2 for a\n"
    "bad command line.\n"
    "\n"
    "examples:\n"
    "  cardiolux-replay --keys 'Z' --png zoom.png\n"
    "  cardiolux-replay --keys 'Up Up Enter Space@100' --json state.json\n"
    "  cardiolux-replay --keys-file session.keys --dir work --pgm screen.pgm\n";

int usage_error(const std::string& message) {
  std::cerr << "cardiolux-replay: " << message << " (try --help)\n";
  return 2;
}

// A key script is text a person or a program wrote: far below this.
constexpr size_t kMaxKeysFile = 16u << 20;

// The whole script from a regular file, a FIFO or the standard input ("-"), up to the bound:
// a device such as /dev/zero is refused at once, an endless pipe at the bound.
bool read_keys_file(const std::string& path, std::string& script, std::string& error) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : retrying::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "can't read keys file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  const bool stated = ::fstat(fd, &st) == 0;
  const char* refusal = !stated ? std::strerror(errno)
                        : S_ISDIR(st.st_mode) ? "it is a directory"
                        : !standard_input && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
                            ? "it is a device, not a file or a pipe"
                            : nullptr;
  char block[1 << 16];
  ssize_t n = 0;
  while (!refusal && (n = retrying::read(fd, block, sizeof block)) > 0) {
    if (script.size() + static_cast<size_t>(n) > kMaxKeysFile) refusal = "it is larger than 16 MiB";
    else script.append(block, static_cast<size_t>(n));
  }
  if (!refusal && n < 0) refusal = std::strerror(errno);
  if (!standard_input) retrying::close(fd);
  if (refusal) error = "can't read keys file " + path + ": " + refusal;
  return refusal == nullptr;
}

// Outputs are named relative to where the tool was started, not to --dir.
std::string absolute(const std::string& path) {
  if (path.empty() || path == "-") return path;
  std::error_code ec;
  const auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, keys_file, dir, png, pgm, json;
  bool have_keys = false, have_keys_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    std::string value;
    bool inline_value = false;
    if (opt.rfind("--", 0) == 0) {
      const auto eq = opt.find('=');
      if (eq != std::string::npos) {
        value = opt.substr(eq + 1);
        opt.resize(eq);
        inline_value = true;
      }
    }
    if (opt == "--help" || opt == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (opt == "--deep" && !inline_value) {
      profundo::encender(true);
      continue;
    }
    std::string* target = nullptr;
    if (opt == "--keys") target = &script, have_keys = true;
    else if (opt == "--keys-file") target = &keys_file, have_keys_file = true;
    else if (opt == "--dir") target = &dir;
    else if (opt == "--png") target = &png;
    else if (opt == "--pgm") target = &pgm;
    else if (opt == "--json") target = &json;
    else return usage_error("unknown option '" + opt + "'");
    if (!inline_value) {
      if (i + 1 >= argc) return usage_error("option " + opt + " needs a value");
      value = argv[++i];
    }
    if (value.empty() && target != &script) return usage_error("option " + opt + " needs a value");
    *target = value;
  }
  if (have_keys && have_keys_file) return usage_error("give --keys or --keys-file, not both");
  std::string error;

  if (have_keys_file) {
    if (!read_keys_file(keys_file, script, error)) return usage_error(error);
    script = headless::without_comment_lines(script);
  }
  const std::string outputs[] = {png, pgm, json};
  int to_stdout = 0;
  for (const std::string& out : outputs) {
    to_stdout += out == "-";
    if (have_keys_file && !out.empty() && same_file(out, keys_file))
      return usage_error("output " + out + " is the keys file");
  }
  if (to_stdout > 1) return usage_error("only one output can go to standard output (-)");
  std::vector<headless::ScriptKey> keys;
  if (!headless::parse_script(script, keys, error)) return usage_error("bad key script: " + error);

  png = absolute(png);
  pgm = absolute(pgm);
  json = absolute(json);
  if (!dir.empty() && chdir(dir.c_str()) != 0)
    return usage_error("can't enter directory " + dir + ": " + std::strerror(errno));

  // The state as the script left it, before the exit clean-up releases what the program held.
  static nlohmann::json state;
  headless::on_used_up([] { state = dump::state_json(); });
  backend::set_capture_handler(captura::guardar_para_titulo);  // as the window's explorer does
  headless::start(std::move(keys));
  int status = 0;
  try {
    status = fractal_main();
  } catch (const ProgramEnd&) {
    // The explorer normally catches this itself; either way the run is over.
  }
  const bool exited = !headless::script_used_up();
  if (exited) state = dump::state_json();
  // Only a run that captured has a title to tell: every other dump stays as it was.
  if (!headless::last_title().empty()) state["title"] = headless::last_title();

  int result = 0;
  auto report = [&](bool ok) {
    if (!ok) {
      std::cerr << "cardiolux-replay: can't write " << error << '\n';
      result = 1;
    }
  };
  if (!png.empty()) report(screen_files::write_png(png, {}, error));
  if (!pgm.empty()) report(screen_files::write_pgm(pgm, error));
  if (!json.empty()) report(dump::write_json(json, state, exited, status, error));
  return result;
}
