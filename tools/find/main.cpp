// cardiolux-find: finds a minibrot or a Misiurewicz point in a view, in high precision, and
// writes the fractal file of a view framing it.
#include <cmath>
#include <cstdio>
#include <string>

#include "batch_tool.h"
#include "deep_fractal_text.h"
#include "feature_finder.h"
#include "safe_file.h"
#include "tool_options.h"
#include "view_geometry.h"
#include "view_input.h"

namespace {

using batch_tool::kBadOption;
using batch_tool::kFailed;
using batch_tool::refuse;

// Periods, preperiods and sums of both a search goes up to.
constexpr long kMostPeriod = 100000;

const char* kUsage =
    "usage: cardiolux-find VIEW --minibrot [--period P] [--near X,Y] [--most-period N] -o OUT.fra\n"
    "       cardiolux-find VIEW --misiurewicz K,P [--width W] [--near X,Y] -o OUT.fra\n"
    "  VIEW            a fractal slot file or a capture, deep or not\n"
    "  --minibrot      the minibrot whose nucleus lies in VIEW with the lowest period (the\n"
    "                  period of VIEW's box, then Newton's method in MPFR), or of period P;\n"
    "                  OUT frames it: centred on its nucleus, three times its size wide, at\n"
    "                  4:3, at an iteration limit of 32 times its period or VIEW's\n"
    "  --most-period   the highest period searched (default 10000, at most 100000)\n"
    "  --misiurewicz   a point whose orbit lands on a cycle of period P at step K (c = i is\n"
    "                  2,2; c = -2 is 2,1), by Newton's method from VIEW's centre; OUT is\n"
    "                  centred on it, W wide (default a hundredth of VIEW's width), at VIEW's\n"
    "                  limit\n"
    "  --near X,Y      search around picture pixel X,Y of VIEW at 640x480 (a box of 32x24\n"
    "                  pixels) instead of the whole view\n"
    "  -o              the fractal file to write: its edges with the digits OUT's pixels need\n"
    "                  (in the deep form the batch tools and the explorer's deep mode read,\n"
    "                  where doubles cannot draw it), VIEW's palette\n"
    "On the standard output: the point's digits, the period (and preperiod), the size.\n"
    "Exit status 0, 1 when nothing is found (or an input or output fails), 2 for a bad\n"
    "command line.\n";

struct Options {
  std::string view, out;
  bool minibrot = false, misiurewicz = false;
  long period = 0, preperiod = 0, most_period = 10000;
  std::string width;
  bool near = false;
  double near_x = 0, near_y = 0;
};

bool two_numbers(const std::string& text, double& a, double& b) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%lf,%lf%c", &a, &b, &tail) == 2 && std::isfinite(a) && std::isfinite(b);
}

Options parse_options(int argc, char** argv) {
  tool_options::Arguments args(argc, argv, kUsage);
  Options o;
  while (args.next()) {
    const std::string& w = args.word();
    if (w == "--minibrot") {
      o.minibrot = true;
    } else if (w == "--period") {
      o.period = tool_options::count_value(args.value(), "period", 1, kMostPeriod);
    } else if (w == "--most-period") {
      o.most_period = tool_options::count_value(args.value(), "most period", 1, kMostPeriod);
    } else if (w == "--misiurewicz") {
      o.misiurewicz = true;
      const std::string v = args.value();
      const size_t comma = v.find(',');
      long k = 0, p = 0;
      if (comma == std::string::npos || !tool_options::parse_count(v.substr(0, comma), 2, kMostPeriod, k) ||
          !tool_options::parse_count(v.substr(comma + 1), 1, kMostPeriod, p) || k + p > kMostPeriod)
        refuse(kBadOption, "bad preperiod and period '" + v + "': K,P with K from 2 and P from 1, K + P up to " +
                               std::to_string(kMostPeriod));
      o.preperiod = k;
      o.period = p;
    } else if (w == "--width") {
      o.width = args.value();
    } else if (w == "--near") {
      const std::string v = args.value();
      if (!two_numbers(v, o.near_x, o.near_y) || o.near_x < 0 || o.near_x > 639 || o.near_y < 0 || o.near_y > 479)
        refuse(kBadOption, "bad point '" + v + "': X,Y within 0..639 and 0..479");
      o.near = true;
    } else if (w == "-o") {
      o.out = args.value();
    } else if (args.is_option()) {
      args.refuse_unknown();
    } else if (o.view.empty()) {
      o.view = w;
    } else {
      refuse(kBadOption, "more than one view: '" + o.view + "' and '" + w + "'");
    }
  }
  if (o.view.empty()) refuse(kBadOption, "no view to search");
  if (o.out.empty()) refuse(kBadOption, "no output (-o OUT.fra)");
  if (o.minibrot == o.misiurewicz) refuse(kBadOption, "give --minibrot or --misiurewicz K,P");
  if (o.minibrot && !o.width.empty()) refuse(kBadOption, "--width goes with --misiurewicz");
  tool_options::refuse_if_input(o.out, {o.view});
  return o;
}

using deep::BigFloat;

BigFloat value(const BigFloat& a, long bits) { return a.at(bits); }

// lo + t (hi - lo)
BigFloat between(const BigFloat& lo, const BigFloat& hi, double t, long bits) {
  BigFloat r(bits);
  mpfr_sub(r.get(), hi.get(), lo.get(), MPFR_RNDN);
  mpfr_mul_d(r.get(), r.get(), t, MPFR_RNDN);
  mpfr_add(r.get(), r.get(), lo.get(), MPFR_RNDN);
  return r;
}

// The search's box: the view, or 32 x 24 of its 640 x 480 pixels around X, Y.
deep::View search_box(const deep::View& v, const Options& o, long bits) {
  if (!o.near) return {value(v.x1, bits), value(v.y1, bits), value(v.x2, bits), value(v.y2, bits)};
  const double left = std::max(0.0, o.near_x - 16) / 639, right = std::min(639.0, o.near_x + 16) / 639;
  const double top = std::max(0.0, o.near_y - 12) / 479, bottom = std::min(479.0, o.near_y + 12) / 479;
  return {between(v.x1, v.x2, left, bits), between(v.y2, v.y1, bottom, bits), between(v.x1, v.x2, right, bits),
          between(v.y2, v.y1, top, bits)};
}


// Significant digits that place x to 2^-64 of `size`.
std::string digits(const BigFloat& x, const BigFloat& size) {
  const long above = mpfr_zero_p(x.get()) ? 0 : mpfr_get_exp(x.get());
  const long d = std::max(20L, (above - static_cast<long>(mpfr_get_exp(size.get())) + 64) * 30103 / 100000);
  const int n = mpfr_snprintf(nullptr, 0, "%.*Re", static_cast<int>(d), x.get());
  std::string s(static_cast<size_t>(n) + 1, '\0');
  mpfr_snprintf(s.data(), s.size(), "%.*Re", static_cast<int>(d), x.get());
  s.resize(static_cast<size_t>(n));
  return s;
}

// OUT's text: the explorer's own where doubles draw it at 640 x 480, else the deep form.
void write_view(const Options& o, ValoresFractal v, const deep::View& d) {
  v.x1 = d.x1.to_double(), v.y1 = d.y1.to_double(), v.x2 = d.x2.to_double(), v.y2 = d.y2.to_double();
  const bool doubles = v.x1 < v.x2 && v.y1 < v.y2 && v.limite <= 32767 &&
                       deep::doubles_resolve(v.x1, v.y1, v.x2, v.y2, 640, 480);
  const std::string text = doubles ? texto_fractal(v) : deep_text::text(v, d);
  std::string error;
  if (!write_whole_file(o.out, text, error)) refuse(kFailed, error);
}

void find(const Options& o) {
  InputView input = input_view(o.view, false);
  const deep::View view = input.deep ? *input.deep : exact_deep_view(input.v);
  const long bits = std::max(deep::picture_bits(view, 640, 480), 64L) + 64;
  const deep::View box = search_box(view, o, bits);
  const deep::Point start = deep::centre(box, bits);
  std::string said;
  if (o.minibrot) {
    deep::Minibrot m;
    const std::string where = o.near ? "box searched" : "view";
    switch (deep::find_minibrot(box, start, view, bits, static_cast<int>(o.period), static_cast<int>(o.most_period), m)) {
      case deep::MinibrotSearch::found: break;
      case deep::MinibrotSearch::no_period:
        refuse(kFailed, o.view + ": no nucleus of period up to " + std::to_string(o.most_period) + " in the " + where);
      case deep::MinibrotSearch::no_nucleus:
        refuse(kFailed, o.view + ": Newton's method finds no nucleus of period " + std::to_string(o.period) +
                            " in the view");
      case deep::MinibrotSearch::not_finer:
        refuse(kFailed, o.view + ": the nucleus found does not hold at the bits its minibrot's size needs");
    }
    const deep::Point& nucleus = m.nucleus;
    const BigFloat& size = m.size;
    const long period = m.period;
    ValoresFractal v = input.v;
    v.limite = static_cast<int>(
        std::min<long>(deep_text::kMaxLimit, std::max<long>(v.limite, deep::kOutlineStepsPerPeriod * period)));
    write_view(o, v, deep::framing(m));
    said = "nucleus " + digits(nucleus.x, size) + " " + digits(nucleus.y, size) + "\nperiod " +
           std::to_string(period) + "\n";
    char s[64];
    mpfr_snprintf(s, sizeof s, "size %.4Re\n", size.get());
    said += s;
  } else {
    deep::Point point;
    if (!deep::misiurewicz(static_cast<int>(o.preperiod), static_cast<int>(o.period), start, view, bits, point) ||
        !deep::is_misiurewicz(point, static_cast<int>(o.preperiod), static_cast<int>(o.period)))
      refuse(kFailed, o.view + ": Newton's method finds no Misiurewicz point " + std::to_string(o.preperiod) + "," +
                          std::to_string(o.period) + " in the view");
    BigFloat width(bits);
    if (o.width.empty()) {
      mpfr_sub(width.get(), view.x2.get(), view.x1.get(), MPFR_RNDN);
      mpfr_div_ui(width.get(), width.get(), 100, MPFR_RNDN);
    } else if (!deep::parse_decimal(o.width, bits, width) || mpfr_sgn(width.get()) <= 0 ||
               !std::isfinite(width.to_double())) {
      refuse(kBadOption, "bad width '" + o.width + "': a positive decimal number");
    }
    const deep::View framed = deep::framing(point, width);
    if (!deep::renderable(framed, 640, 480)) refuse(kBadOption, "the width " + o.width + " is too small to draw");
    write_view(o, input.v, framed);
    said = "point " + digits(point.x, width) + " " + digits(point.y, width) + "\npreperiod " +
           std::to_string(o.preperiod) + "\nperiod " + std::to_string(o.period) + "\n";
  }
  batch_tool::end_with_text(said);
}

}  // namespace

int main(int argc, char** argv) {
  return batch_tool::run("cardiolux-find", [&] { find(parse_options(argc, argv)); });
}
