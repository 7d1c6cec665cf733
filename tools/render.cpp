// cardiolux-render: renders the view of a fractal slot file, or of a capture, at any size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captura.h"
#include "column_pool.h"
#include "fractal.h"
#include "mandel.h"
#include "model.h"
#include "ondas_color.h"
#include "pgm_writer.h"
#include "png_io.h"
#include "safe_file.h"
#include "slots.h"

namespace {

constexpr int kMinWidth = 16, kMinHeight = 12, kMaxWidth = 16384, kMaxHeight = 12288;
// Points computed at once: bounds the memory whatever the picture's size.
constexpr long kBandPoints = 1 << 18;

const char* kUsage =
    "usage: cardiolux-render INPUT [-o OUT.png] [--size WxH] [--style 0|1] [--pgm OUT.pgm]\n"
    "  INPUT      a fractal slot file (fra/7.fra) or a PNG saved with Print Screen\n"
    "  -o         the PNG to write (default: INPUT's name with -WxH.png; - for the\n"
    "             standard output)\n"
    "  --size     16x12 up to 16384x12288 (default 640x480)\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --pgm      also write the palette entry numbers as a binary PGM\n"
    "examples:\n"
    "  cardiolux-render fra/7.fra --size 3840x2880 -o big.png\n"
    "  cardiolux-render cardiolux-0001.png --style 0\n";

struct Options {
  std::string input, png, pgm;
  int width = 640, height = 480, style = 1;
};

// Thrown to end the run: the writers' destructors then remove what was not finished.
struct Refusal {
  int status;
  std::string reason;
};

[[noreturn]] void refuse(int status, const std::string& reason) { throw Refusal{status, reason}; }

// "WxH" in plain digits, each side within its bounds: no sign, no space, nothing that could
// wrap round.
bool parse_size(const std::string& text, int& w, int& h) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [](const std::string& digits, int lo, int hi, int& out) {
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(digits);
    return out >= lo && out <= hi;
  };
  return side(text.substr(0, x), kMinWidth, kMaxWidth, w) &&
         side(text.substr(x + 1), kMinHeight, kMaxHeight, h);
}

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
      if (!parse_size(size, o.width, o.height))
        refuse(2, "bad size '" + size + "': from 16x12 up to 16384x12288");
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

// The view of a fractal file or of a capture's metadata, refused as the explorer refuses it.
ValoresFractal read_view(const std::string& input) {
  const int fd = abrir_slot(input);
  if (fd < 0) refuse(1, input + ": cannot be read as a regular file");
  TextoDos file(fd);
  std::string signature(8, '\0');
  const ssize_t n = ::pread(fd, signature.data(), signature.size(), 0);
  ValoresFractal v;
  bool accepted;
  if (n == 8 && png_io::is_png(signature)) {
    std::string text, error;
    if (!png_io::read_text(input, captura::kClaveVista, text, error)) refuse(1, error);
    accepted = leer_fractal(text, v);
  } else {
    accepted = leer_fractal(file, v);
  }
  if (!fractal_conocido(v.nombre) || !accepted) refuse(1, input + ": not a valid fractal file");
  return v;
}

// Entry 0 black, entries 1 to 15 from the file's colour waves, as 8-bit RGB.
std::vector<uint8_t> generated_palette(const ValoresPaleta& p) {
  std::vector<uint8_t> rgb(16 * 3, 0);
  for (int k = 1; k <= 15; ++k) {
    const ColorOnda c = color_de_ondas(p, k);
    rgb[k * 3 + 0] = model::expand6(static_cast<uint8_t>(c.r));
    rgb[k * 3 + 1] = model::expand6(static_cast<uint8_t>(c.g));
    rgb[k * 3 + 2] = model::expand6(static_cast<uint8_t>(c.b));
  }
  return rgb;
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
  const ValoresFractal v = read_view(o.input);
  const std::vector<uint8_t> palette = generated_palette(v.paleta);

  // Column 0 shows x1 and the last column x2; row 0 shows y2 and the last row y1, as the
  // explorer's 639 and 479 divisors do at 640x480.
  const double step_x = (v.x2 - v.x1) / (o.width - 1);
  const double step_y = (v.y2 - v.y1) / (o.height - 1);
  const int band_rows = static_cast<int>(std::max<long>(1, std::min<long>(o.height, kBandPoints / o.width)));

  std::string error;
  png_io::Writer png;
  if (!png.open(o.png, o.width, o.height, {}, error)) refuse(1, error);
  PgmWriter pgm;
  if (!o.pgm.empty() && !pgm.open(o.pgm, o.width, o.height, error)) refuse(1, error);

  const bool progress = ::isatty(STDERR_FILENO);
  std::vector<uint8_t> band(static_cast<size_t>(band_rows) * o.width);
  std::vector<uint8_t> rgb(static_cast<size_t>(o.width) * 3);
  for (int top = 0; top < o.height; top += band_rows) {
    const int rows = std::min(band_rows, o.height - top);
    column_pool::start({o.width, rows, v.x1, v.y2, step_x, step_y, top}, v.limite, v.limite);
    std::fill(band.begin(), band.end(), 0);
    for (int k = 0; k < o.width; ++k) {
      const column_pool::Escapes e = column_pool::wait_column(k, v.limite);
      for (int i = 0; i < e.count; ++i)
        if (e.begin[i].steps < v.limite)
          band[static_cast<size_t>(e.begin[i].row) * o.width + k] =
              static_cast<uint8_t>(color_de_pasos(e.begin[i].steps, o.style));
    }
    column_pool::finish();
    for (int r = 0; r < rows; ++r) {
      const uint8_t* entries = &band[static_cast<size_t>(r) * o.width];
      for (int x = 0; x < o.width; ++x) std::memcpy(&rgb[x * 3], &palette[entries[x] * 3], 3);
      if (!png.write_row(rgb.data(), error)) refuse(1, error);
      if (!o.pgm.empty() && !pgm.write(entries, o.width, error)) refuse(1, error);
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
