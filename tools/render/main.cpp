// cardiolux-render: renders the view of a fractal slot file, or of a capture, at any size.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_tool.h"
#include "clave_vista.h"
#include "pgm_writer.h"
#include "picture_bands.h"
#include "pieces.h"
#include "png_join.h"
#include "png_writer.h"
#include "print_colours.h"
#include "print_pyramid.h"
#include "progress.h"
#include "pyramid_files.h"
#include "tool_options.h"
#include "view_input.h"
#include "view_geometry.h"
#include "viewer_page.h"

namespace {

namespace fs = std::filesystem;
using batch_tool::kFailed;
using batch_tool::kBadOption;
using batch_tool::refuse;

constexpr tool_options::Size kMinSize{16, 12}, kMaxSize{1048576, 1048576};

const char* kUsage =
    "usage: cardiolux-render INPUT [-o OUT.png|OUT.dzi] [--size WxH] [--style 0|1]\n"
    "                        [--pgm OUT.pgm] [--supersample N] [--piece I/K] [--deep]\n"
    "                        [--stretch]\n"
    "       cardiolux-render --join -o OUT.png PIECE...\n"
    "  INPUT      a fractal slot file (fra/7.fra) or a PNG saved with Print Screen\n"
    "  -o         the PNG to write (default: INPUT's name with -WxH.png; - for the\n"
    "             standard output); NAME.dzi writes a DZI pyramid instead:\n"
    "             NAME.dzi, its tiles in NAME_files/ and the viewer page NAME.html\n"
    "  --size     16x12 up to 1048576x1048576, any shape (default 640x480); a shape other\n"
    "             than 4:3 shows the view's centre with square pixels, the view widened on\n"
    "             its shorter side\n"
    "  --stretch  stretch the view to the size instead, its pixels as wide as it makes them\n"
    "  --style    colouring style: 0 (period 15) or 1 (up and down, period 28; default)\n"
    "  --pgm      also write the palette entry numbers as a binary PGM\n"
    "  --supersample  1 to 4: compute N x N points per pixel and average their colours\n"
    "             (an 8-bit RGB PNG then; without it a 4-bit PNG of the 16 entries)\n"
    "  --deep     draw in high precision, every digit of the edges counting (the default for\n"
    "             a file whose edges' lines are longer than the explorer reads, and for a view\n"
    "             doubles cannot draw at the size); the PNG then carries the view with all its\n"
    "             digits\n"
    "  --piece    only piece I of K of the print (bands of rows split by their estimated\n"
    "             cost), into -o PIECE: for many machines, then --join\n"
    "  --join     the PNG from all the pieces of one print, given in any order, their\n"
    "             compressed rows copied: the same picture as the print made in one run\n"
    "examples:\n"
    "  cardiolux-render fra/7.fra --size 3840x2880 -o big.png\n"
    "  cardiolux-render fra/7.fra --size 65536x49152 -o huge.dzi\n"
    "  cardiolux-render cardiolux-0001.png --style 0\n"
    "  cardiolux-render fra/7.fra --size 16384x12288 --piece 2/8 -o print-2.piece\n"
    "  cardiolux-render --join -o print.png print-*.piece\n";

// Pieces of a print are whole bands; a print has fewer bands than this.
constexpr int kMaxPieces = 4096;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Options {
  std::string input, png, pgm;
  bool pyramid = false;
  tool_options::Size size{640, 480};
  int style = 1, supersample = 1;
  pieces::Piece piece;
  bool join = false, deep = false, stretch = false;
  std::vector<std::string> words;  // the words that are no option: the input, or the pieces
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
    } else if (arg == "--piece") {
      o.piece = pieces::piece_value(args.value(), kMaxPieces);
    } else if (arg == "--join") {
      o.join = true;
    } else if (arg == "--deep") {
      o.deep = true;
    } else if (arg == "--stretch") {
      o.stretch = true;
    } else if (args.is_option()) {
      args.refuse_unknown();
    } else {
      o.words.push_back(arg);
    }
  }
  if (o.join) {
    // Only --join, -o OUT.png and the pieces: any other word is an option or its value.
    if (argc != static_cast<int>(o.words.size()) + 4)
      refuse(kBadOption, "--join takes only -o OUT.png and the pieces");
    if (o.png.empty()) refuse(kBadOption, "--join needs -o OUT.png");
    if (o.words.empty()) refuse(kBadOption, "--join needs the pieces to join");
    tool_options::refuse_if_input(o.png, o.words);
    return o;
  }
  if (o.words.size() > 1)
    refuse(kBadOption, "more than one input: '" + o.words[0] + "' and '" + o.words[1] + "'");
  if (o.words.empty()) refuse(kBadOption, "no input (see --help)");
  o.input = o.words[0];
  if (o.piece.count && (o.png.empty() || !o.pgm.empty()))
    refuse(kBadOption, "--piece writes one piece: -o PIECE, and no --pgm");
  if (o.png == "-" && o.pgm == "-") refuse(kBadOption, "only one output can go to standard output (-)");
  if (o.supersample > 1 && !o.pgm.empty())
    refuse(kBadOption, "--pgm holds palette entries, which a supersampled print has none of");
  if (o.png.empty()) {
    std::string stem = o.input;
    const auto slash = stem.rfind('/'), dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    o.png = stem + "-" + std::to_string(o.size.width) + "x" + std::to_string(o.size.height) + ".png";
  }
  o.pyramid = ends_with(o.png, ".dzi");
  if (o.pyramid && (!o.pgm.empty() || o.piece.count))
    refuse(kBadOption, "--pgm and --piece go with a PNG print, not with a pyramid");
  std::vector<std::string> outputs{o.png, o.pgm};
  if (o.pyramid) {
    const std::string stem = o.png.substr(0, o.png.size() - 4);
    outputs.push_back(stem + ".html");
    // A new pyramid replaces NAME_files whole, with whatever else was in it.
    std::error_code ec;
    const std::string input = fs::weakly_canonical(o.input, ec).string(),
                      folder = fs::weakly_canonical(stem + "_files", ec).string() + "/";
    if (input.compare(0, folder.size(), folder) == 0)
      refuse(kBadOption, "the input " + o.input + " is inside " + stem + "_files, which the pyramid replaces");
  }
  for (const std::string& out : outputs) tool_options::refuse_if_input(out, {o.input});
  return o;
}

// The tiles, then NAME.dzi and the page, last.
void render_pyramid(const Options& o, const ValoresFractal& v, PictureBands& bands) {
  const std::string viewer = installed_viewer();
  if (viewer.empty()) refuse(kFailed, "the viewer's files are not installed beside the program");
  const PictureRequest& request = bands.request();
  const dzi::Layout layout(request.width, request.height);
  PyramidFiles files(o.png, layout, request.palette);
  files.copy_viewer(viewer);
  print_pyramid(bands, files);
  files.commit(viewer_page({files.base_name(), request.width, request.height, v.x1, v.y1, v.x2, v.y2, v.limite}));
}

// The rows piece o.piece takes: whole bands, split by the estimated cost of each band.
png_io::PrintPieceLabel piece_of(const Options& o, const InputView& view, const PictureBands& bands) {
  const ValoresFractal& v = view.v;
  const int height = o.size.height, band = bands.band_rows();
  const int count = (height + band - 1) / band;
  if (o.piece.count > count)
    refuse(kBadOption, "a print " + std::to_string(height) + " rows high has " + std::to_string(count) +
                           " bands of rows: at most " + std::to_string(count) + " pieces");
  // A few rows of points in each band, at the rows the print computes.
  const int n = o.supersample, points = height * n;
  const double step = points > 1 ? (v.y2 - v.y1) / (points - 1) : 0;
  std::vector<int64_t> costs;
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    const double y_top = v.y2 - static_cast<double>(top) * n * step;
    const double y_bottom = v.y2 - (static_cast<double>(top + rows) * n - 1) * step;
    // Doubles cannot sample a deep view: its bands count alike.
    costs.push_back(view.deep ? rows : pieces::sample_cost(v.x1, y_bottom, v.x2, y_top, v.limite, 32, 4) * rows / band);
  }
  const std::vector<size_t> bounds = pieces::split(costs, o.piece.count);
  const std::string identity = pieces::identity(view_text(view) + "size=" + std::to_string(o.size.width) +
                                                "x" + std::to_string(height) + " style=" +
                                                std::to_string(o.style) + " supersample=" + std::to_string(n));
  return {identity, o.piece.index, o.piece.count, static_cast<int>(bounds[o.piece.index - 1]) * band,
          std::min(height, static_cast<int>(bounds[o.piece.index]) * band)};
}

void render(const Options& o) {
  std::string error;
  if (o.join) {
    if (!png_io::join_pieces(o.png, o.words, error)) refuse(kFailed, error);
    return;
  }
  const int width = o.size.width, height = o.size.height;
  bool redrawn_deep = false;
  const InputView view =
      view_to_draw(o.input, o.deep, o.stretch, width * o.supersample, height * o.supersample, redrawn_deep);
  if (redrawn_deep)
    std::fprintf(stderr, "cardiolux-render: %s: doubles cannot tell its pixels apart at %dx%d: drawn by perturbation\n",
                 o.input.c_str(), width, height);
  const ValoresFractal& v = view.v;
  PictureBands bands({v.x1, v.y1, v.x2, v.y2, v.limite, width, height, o.supersample, o.style,
                      view_palette(view)},
                     view.deep);
  // A deep print keeps its view, which no double can hold, so that it can be drawn again.
  png_io::TextChunks text;
  if (view.deep) text.push_back({captura::kClaveVista, view_text(view)});
  if (o.pyramid) return render_pyramid(o, v, bands);
  png_io::Writer png;
  int first = 0, end = height;
  if (o.piece.count) {
    const png_io::PrintPieceLabel piece = piece_of(o, view, bands);
    png.make_piece(piece);
    first = piece.first_row;
    end = piece.end_row;
  }
  const bool opened = bands.rgb() ? png.open_rgb(o.png, width, height, text, error)
                                  : png.open_indexed(o.png, width, height, bands.request().palette, text, error);
  if (!opened) refuse(kFailed, error);
  PgmWriter pgm;
  if (!o.pgm.empty() && !pgm.open(o.pgm, width, height, error)) refuse(kFailed, error);

  // While band k is compressed on the writer's threads, band k + 1 is computed.
  progress::Bar bar(end - first, "row");
  for_each_band(bands, first, end, [&](std::vector<uint8_t>& band, int, int rows) {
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
  return batch_tool::run("cardiolux-render", [&] { render(parse_options(argc, argv)); });
}
