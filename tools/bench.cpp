// Times whole drawings of one view on the headless backend, painting and polls included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "band_renderer.h"
#include "column_pool.h"
#include "fractal.h"
#include "graficos.h"
#include "headless.h"
#include "mandel.h"

namespace {

const char* const kUsage =
    "usage: cardiolux-bench --view X1,Y1,X2,Y2 --limit N --mode progressive|direct\n"
    "                       [--style 0|1] [--threads T] [--repeat R] [--scalar] [--size WxH]\n"
    "\n"
    "Draws the view (real parts X1 to X2, imaginary parts Y1 to Y2) R times (default 5)\n"
    "at iteration limit N on T worker threads (default one per hardware thread), with the\n"
    "scalar kernel if asked (or the one CARDIOLUX_KERNEL names), and prints as its last line\n"
    "  median_ms=... min_ms=... useful_iterations=... threads=... kernel=...\n"
    "where useful_iterations is what the plain iteration needs for the last pass.\n"
    "With --size the view is computed as the batch renderer computes a print of that size\n"
    "(in bands, one pass at the limit, nothing written): the computing alone of a print.\n";

struct Options {
  double view[4] = {};
  bool have_view = false;
  int limit = -1;
  int metodo = -1;
  int style = 0;
  int threads = 0;
  int repeat = 5;
  bool scalar = false;
  int width = 0, height = 0;  // a print's size, or 0
};

bool parse_int(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  // An empty string or trailing characters, as in 12x, are refused; the bounds are checked on the
  // long before it is narrowed to int.
  if (end == s || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_view(const char* s, double (&v)[4]) {
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(s, &end);
    // The first three numbers must stop at a comma and the fourth at the end of the string, so
    // 1,2,3 fails at its third number and 1,2,3,4,5 at its fourth.
    if (end == s || *end != (i < 3 ? ',' : '\0')) return false;
    s = end + 1;
  }
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--scalar") {
      o.scalar = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    bool ok = true;
    if (a == "--view") ok = o.have_view = parse_view(v, o.view);
    else if (a == "--limit") ok = parse_int(v, o.limit);
    else if (a == "--mode") ok = (o.metodo = !std::strcmp(v, "progressive") ? 0 : !std::strcmp(v, "direct") ? 1 : -1) >= 0;
    else if (a == "--style") ok = parse_int(v, o.style) && (o.style == 0 || o.style == 1);
    else if (a == "--threads") ok = parse_int(v, o.threads) && o.threads >= 1;
    else if (a == "--repeat") ok = parse_int(v, o.repeat) && o.repeat >= 1;
    else if (a == "--size") ok = std::sscanf(v, "%dx%d", &o.width, &o.height) == 2 && o.width >= 1 && o.height >= 1 &&
                                 o.width <= 65536 && o.height <= 49152;
    else ok = false;
    if (!ok) return false;
  }
  return o.have_view && o.limit >= 0 && o.metodo >= 0;
}

// The drawing takes its view and limit from these globals, so they must be set before Mandelbrot
// is called.
void set_view(const Options& o, int limit) {
  gf_x1 = o.view[0];
  gf_y1 = o.view[1];
  gf_x2 = o.view[2];
  gf_y2 = o.view[3];
  gn_pasos = limit;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  headless::start({});
  cargar_valores_iniciales();
  if (InicializarGraficos() != 1) return 1;
  SeleccionarFractal("MANDELBROT");
  gn_Estilo = o.style;
  mandel_set_threads(o.threads);
  if (o.scalar) mandel_set_kernel(mandel_kernel_named("scalar"));

  // A first, one-step drawing starts the workers and sizes the buffers, outside the timing.
  set_view(o, 1);
  Mandelbrot(0, 1);

  set_view(o, o.limit);
  const band_renderer::Print print{o.view[0], o.view[1], o.view[2], o.view[3], o.width, o.height, o.limit};
  std::vector<uint8_t> entry_of_steps(o.limit + 1, 1), band;
  const size_t stride = o.width > 0 ? band_renderer::row_stride(o.width) : 0;
  band.resize(stride * band_renderer::kTileRows);
  std::vector<double> ms;
  for (int r = 0; r < o.repeat; ++r) {
    const auto started = std::chrono::steady_clock::now();
    if (o.width > 0) {
      for (int top = 0; top < o.height; top += band_renderer::kTileRows)
        band_renderer::compute_rows(print, top, std::min(band_renderer::kTileRows, o.height - top),
                                    entry_of_steps.data(), band.data(), stride);
    } else if (Mandelbrot(0, o.metodo) != 1) {
      std::fputs("cardiolux-bench: the drawing was stopped\n", stderr);
      return 1;
    }
    const auto ended = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;

  const char* const kernel = mandel_kernel_in_use().name;
  std::printf("view=%.17g,%.17g,%.17g,%.17g limit=%d mode=%s style=%d kernel=%s size=%dx%d runs_ms=",
              o.view[0], o.view[1], o.view[2], o.view[3], o.limit,
              o.width > 0 ? "print" : o.metodo == 0 ? "progressive" : "direct", o.style,
              kernel, o.width > 0 ? o.width : 640,
              o.width > 0 ? o.height : 480);
  for (size_t i = 0; i < n; ++i) std::printf(i ? ",%.3f" : "%.3f", ms[i]);
  std::printf("\nmedian_ms=%.3f min_ms=%.3f useful_iterations=%llu threads=%d kernel=%s\n", median,
              sorted[0], static_cast<unsigned long long>(column_pool::useful_iterations()),
              mandel_threads(), kernel);
  return 0;
}
