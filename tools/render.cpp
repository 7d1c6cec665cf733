// cardiolux-render: renders the view of a fractal slot file, or of a capture, at any size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "band_renderer.h"
#include "pgm_writer.h"
#include "png_writer.h"
#include "print_colours.h"
#include "safe_file.h"
#include "tool_options.h"
#include "view_input.h"

namespace {

constexpr int kMinWidth = 16, kMinHeight = 12, kMaxWidth = 16384, kMaxHeight = 12288;

const char* kUsage =
    "usage: cardiolux-render INPUT [-o OUT.png] [--size WxH] [--style 0|1] [--pgm OUT.pgm]\n"
    "                        [--supersample N]\n"
    "  INPUT      a fractal slot file (fra/7.fra) or a PNG saved with Print Screen\n"
    "  -o         the PNG to write (default: INPUT's name with -WxH.png; - for the\n"
    "             standard output)\n"
    "  --size     16x12 up to 16384x12288 (default 640x480)\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --pgm      also write the palette entry numbers as a binary PGM\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "             (an 8-bit RGB PNG then; without it a 4-bit PNG of the 16 entries)\n"
    "examples:\n"
    "  cardiolux-render fra/7.fra --size 3840x2880 -o big.png\n"
    "  cardiolux-render cardiolux-0001.png --style 0\n";

struct Options {
  std::string input, png, pgm;
  int width = 640, height = 480, style = 1, supersample = 1;
};

// Thrown to end the run: the writers' destructors then remove what was not finished.
struct Refusal {
  int status;
  std::string reason;
};

[[noreturn]] void refuse(int status, const std::string& reason) { throw Refusal{status, reason}; }

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) refuse(2, arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "-o") {
      o.png = value();
    } else if (arg == "--pgm") {
      o.pgm = value();
    } else if (arg == "--size") {
      const std::string size = value();
      if (!parse_size(size, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight, o.width, o.height))
        refuse(2, "bad size '" + size + "': from 16x12 up to 16384x12288");
    } else if (arg == "--supersample") {
      const std::string factor = value();
      if (factor.size() != 1 || factor[0] < '1' || factor[0] > '4')
        refuse(2, "bad supersample '" + factor + "': 1 to 4");
      o.supersample = factor[0] - '0';
    } else if (arg == "--style") {
      const std::string style = value();
      if (style != "0" && style != "1") refuse(2, "bad style '" + style + "': 0 or 1");
      o.style = style[0] - '0';
    } else if (!arg.empty() && arg[0] == '-') {
      refuse(2, "unknown option '" + arg + "' (see --help)");
    } else if (o.input.empty()) {
      o.input = arg;
    } else {
      refuse(2, "more than one input: '" + o.input + "' and '" + arg + "'");
    }
  }
  if (o.input.empty()) refuse(2, "no input (see --help)");
  if (o.png == "-" && o.pgm == "-") refuse(2, "only one output can go to standard output (-)");
  if (o.supersample > 1 && !o.pgm.empty())
    refuse(2, "--pgm holds palette entries, which a supersampled print has none of");
  if (o.png.empty()) {
    std::string stem = o.input;
    const auto slash = stem.rfind('/'), dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    o.png = stem + "-" + std::to_string(o.width) + "x" + std::to_string(o.height) + ".png";
  }
  for (const std::string& out : {o.png, o.pgm})
    if (!out.empty() && same_file(out, o.input)) refuse(2, "output " + out + " is the input");
  return o;
}

void show_progress(int done, int total) {
  static int shown = -1;
  const int percent = static_cast<int>(100L * done / total);
  if (percent == shown) return;
  shown = percent;
  const int bar = percent / 4;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", bar, "#########################", 25 - bar, "", percent);
  if (done == total) std::fputc('\n', stderr);
}

void render(const Options& o) {
  ValoresFractal v;
  std::string error;
  if (!read_view(o.input, v, error)) refuse(1, error);
  const png_io::Palette palette = generated_palette(v.paleta);
  const int n = o.supersample;
  // Computed at n times the size: column 0 shows x1 and the last column x2, row 0 shows y2 and
  // the last row y1, as the explorer's 639 and 479 divisors do at 640x480.
  const band_renderer::Print print{v.x1, v.y1, v.x2, v.y2, o.width * n, o.height * n, v.limite};
  const std::vector<uint8_t> entry_of_steps = entries_of_steps(v.limite, o.style);

  png_io::Writer png;
  const bool opened = n == 1 ? png.open_indexed(o.png, o.width, o.height, palette, {}, error)
                             : png.open_rgb(o.png, o.width, o.height, {}, error);
  if (!opened) refuse(1, error);
  PgmWriter pgm;
  if (!o.pgm.empty() && !pgm.open(o.pgm, o.width, o.height, error)) refuse(1, error);

  // While band k is compressed on the writer's threads, band k + 1 is computed.
  const bool progress = ::isatty(STDERR_FILENO);
  const int band_rows = std::max(1, band_renderer::kTileRows / n);
  const size_t stride = band_renderer::row_stride(print.width);
  std::vector<uint8_t> entries(stride * band_rows * n), rgb;
  for (int top = 0; top < o.height; top += band_rows) {
    const int rows = std::min(band_rows, o.height - top);
    band_renderer::compute_rows(print, top * n, rows * n, entry_of_steps.data(), entries.data(), stride);
    if (n == 1) {
      for (int r = 0; !o.pgm.empty() && r < rows; ++r)
        if (!pgm.write(&entries[r * stride], o.width, error)) refuse(1, error);
      if (!png.write_band(entries, rows, stride, error)) refuse(1, error);
    } else {
      rgb.resize(static_cast<size_t>(o.width) * rows * 3);
      average(entries.data(), stride, o.width, rows, n, palette, rgb.data());
      if (!png.write_band(rgb, rows, static_cast<size_t>(o.width) * 3, error)) refuse(1, error);
    }
    if (progress) show_progress(top + rows, o.height);
  }
  if (!o.pgm.empty() && !pgm.finish(error)) refuse(1, error);
  if (!png.finish(error)) refuse(1, error);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    render(parse_options(argc, argv));
  } catch (const Refusal& r) {
    std::fprintf(stderr, "cardiolux-render: %s\n", r.reason.c_str());
    return r.status;
  }
  return 0;
}
