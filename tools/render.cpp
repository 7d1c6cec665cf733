// cardiolux-render: renders the view of a fractal slot file, or of a capture, at any size.
#include <string>
#include <vector>

#include "batch_tool.h"
#include "captura.h"
#include "pgm_writer.h"
#include "picture_bands.h"
#include "png_writer.h"
#include "print_colours.h"
#include "progress.h"
#include "tool_options.h"
#include "view_input.h"

namespace {

using batch_tool::kFailed;
using batch_tool::kBadOption;
using batch_tool::refuse;

constexpr tool_options::Size kMinSize{16, 12}, kMaxSize{16384, 12288};

const char* kUsage =
    "usage: cardiolux-render INPUT [-o OUT.png] [--size WxH] [--style 0|1] [--pgm OUT.pgm]\n"
    "                        [--supersample N] [--deep]\n"
    "  INPUT      a fractal slot file (fra/7.fra) or a PNG saved with Print Screen\n"
    "  -o         the PNG to write (default: INPUT's name with -WxH.png; - for the\n"
    "             standard output)\n"
    "  --size     16x12 up to 16384x12288 (default 640x480)\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --pgm      also write the palette entry numbers as a binary PGM\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "             (an 8-bit RGB PNG then; without it a 4-bit PNG of the 16 entries)\n"
    "  --deep     draw in high precision, every digit of the edges counting (the default for\n"
    "             a file whose edges' lines are longer than the explorer reads); the PNG then\n"
    "             carries the view with all its digits\n"
    "examples:\n"
    "  cardiolux-render fra/7.fra --size 3840x2880 -o big.png\n"
    "  cardiolux-render cardiolux-0001.png --style 0\n";

struct Options {
  std::string input, png, pgm;
  tool_options::Size size{640, 480};
  int style = 1, supersample = 1;
  bool deep = false;
};

Options parse_options(int argc, char** argv) {
  Options o;
  tool_options::Arguments args(argc, argv, kUsage);
  while (args.next()) {
    const std::string& arg = args.word();
    if (arg == "-o") {
      o.png = args.value();
    } else if (arg == "--pgm") {
      o.pgm = args.value();
    } else if (arg == "--size") {
      o.size = tool_options::size_value(args.value(), kMinSize, kMaxSize);
    } else if (arg == "--supersample") {
      o.supersample = tool_options::supersample_value(args.value());
    } else if (arg == "--style") {
      o.style = tool_options::style_value(args.value());
    } else if (arg == "--deep") {
      o.deep = true;
    } else if (args.is_option()) {
      args.refuse_unknown();
    } else if (o.input.empty()) {
      o.input = arg;
    } else {
      refuse(kBadOption, "more than one input: '" + o.input + "' and '" + arg + "'");
    }
  }
  if (o.input.empty()) refuse(kBadOption, "no input (see --help)");
  if (o.png == "-" && o.pgm == "-") refuse(kBadOption, "only one output can go to standard output (-)");
  if (o.supersample > 1 && !o.pgm.empty())
    refuse(kBadOption, "--pgm holds palette entries, which a supersampled print has none of");
  if (o.png.empty()) {
    std::string stem = o.input;
    const auto slash = stem.rfind('/'), dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    o.png = stem + "-" + std::to_string(o.size.width) + "x" + std::to_string(o.size.height) + ".png";
  }
  for (const std::string& out : {o.png, o.pgm}) tool_options::refuse_if_input(out, {o.input});
  return o;
}

void render(const Options& o) {
  const InputView view = input_view(o.input, o.deep);
  const ValoresFractal& v = view.v;
  const int width = o.size.width, height = o.size.height;
  PictureBands bands({v.x1, v.y1, v.x2, v.y2, v.limite, width, height, o.supersample, o.style,
                      generated_palette(v.paleta)},
                     view.deep);
  // A deep print keeps its view, which no double can hold, so that it can be drawn again.
  png_io::TextChunks text;
  if (view.deep) text.push_back({captura::kClaveVista, view_text(view)});
  std::string error;
  png_io::Writer png;
  const bool opened = bands.rgb() ? png.open_rgb(o.png, width, height, text, error)
                                  : png.open_indexed(o.png, width, height, bands.spec().palette, text, error);
  if (!opened) refuse(kFailed, error);
  PgmWriter pgm;
  if (!o.pgm.empty() && !pgm.open(o.pgm, width, height, error)) refuse(kFailed, error);

  // While band k is compressed on the writer's threads, band k + 1 is computed.
  progress::Bar bar(height, "row");
  for_each_band(bands, 0, height, [&](std::vector<uint8_t>& band, int, int rows) {
    for (int r = 0; !o.pgm.empty() && r < rows; ++r)
      if (!pgm.write(&band[r * bands.stride()], width, error)) refuse(kFailed, error);
    if (!png.write_band(band, rows, bands.stride(), error)) refuse(kFailed, error);
    bar.advance(rows);
  });
  if (!o.pgm.empty() && !pgm.finish(error)) refuse(kFailed, error);
  if (!png.finish(error)) refuse(kFailed, error);
}

}  // namespace

int main(int argc, char** argv) {
  // The options are parsed inside the callback too, so a bad option and a failed print both end by
  // way of batch_tool::run.
  return batch_tool::run("cardiolux-render", [&] { render(parse_options(argc, argv)); });
}
