// Times whole drawings of one view on the headless backend, painting and polls included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abrir_slot.h"
#include "band_renderer.h"
#include "column_pool.h"
#if defined(CARDIOLUX_DEEP_VIEWS)
#include "deep_renderer.h"
#endif
#include "fractal.h"
#include "graficos.h"
#include "headless.h"
#include "mandel.h"
#if defined(CARDIOLUX_DEEP_VIEWS)
#include "deep_fractal_text.h"
#include "modo_profundo.h"
#if !defined(__EMSCRIPTEN__)
#include "view_input.h"
#endif
#endif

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
    "(in bands, one pass at the limit, nothing written): the computing alone of a print.\n"
    "\n"
    "       cardiolux-bench --deep FILE [--size WxH] [--limit N] [--exact] [--threads T]\n"
    "                       [--repeat R]\n"
    "\n"
    "Computes the view of the fractal file or capture FILE in high precision, by perturbation,\n"
    "as a print of that size (default 640x480) at its limit or N, R times, and prints as its\n"
    "last line\n"
    "  median_ms=... min_ms=... needed_iterations=... computed_iterations=...\n"
    "  skipped_iterations=... ratio=... threads=... kernel=...\n"
    "where needed_iterations is what the plain iteration needs, computed_iterations what was\n"
    "iterated (a bilinear skip counting as one) and skipped_iterations the rest, skipped by\n"
    "the approximation's blocks and by pixels back where they were; --exact iterates every step.\n"
    "\n"
    "       cardiolux-bench --deep FILE --mode progressive|direct [--limit N] [--style 0|1]\n"
    "                       [--threads T] [--repeat R]\n"
    "\n"
    "Draws the deep view of FILE as the explorer in deep mode does, at 640x480, each time from\n"
    "nothing, and prints as its last line median_ms=... min_ms=... threads=... kernel=...\n";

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
  std::string deep_file;      // a view drawn in high precision
  bool exact = false;         // no bilinear skips
};

bool parse_int(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_view(const char* s, double (&v)[4]) {
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(s, &end);
    if (end == s || *end != (i < 3 ? ',' : '\0')) return false;
    s = end + 1;
  }
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--scalar" || a == "--exact") {
      (a == "--scalar" ? o.scalar : o.exact) = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    bool ok = true;
    if (a == "--view") ok = o.have_view = parse_view(v, o.view);
    else if (a == "--limit") ok = parse_int(v, o.limit);
#if defined(CARDIOLUX_DEEP_VIEWS)
    else if (a == "--deep") o.deep_file = v;
#endif
    else if (a == "--mode") ok = (o.metodo = !std::strcmp(v, "progressive") ? 0 : !std::strcmp(v, "direct") ? 1 : -1) >= 0;
    else if (a == "--style") ok = parse_int(v, o.style) && (o.style == 0 || o.style == 1);
    else if (a == "--threads") ok = parse_int(v, o.threads) && o.threads >= 1;
    else if (a == "--repeat") ok = parse_int(v, o.repeat) && o.repeat >= 1;
    else if (a == "--size") ok = std::sscanf(v, "%dx%d", &o.width, &o.height) == 2 && o.width >= 1 && o.height >= 1 &&
                                 o.width <= 65536 && o.height <= 49152;
    else ok = false;
    if (!ok) return false;
  }
  if (!o.deep_file.empty())
    return !o.have_view && !o.scalar && o.limit != 0 && o.limit >= -1 && (o.metodo < 0 || (o.width == 0 && !o.exact));
  return o.have_view && o.limit >= 0 && o.metodo >= 0 && !o.exact;
}

// The explorer on the headless backend, ready to draw in the options' style and threads.
bool start_explorer(const Options& o) {
  headless::start({});
  cargar_valores_iniciales();
  if (InicializarGraficos() != 1) return false;
  SeleccionarFractal("MANDELBROT");
  gn_Estilo = o.style;
  mandel_set_threads(o.threads);
  return true;
}

double median_of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

#if defined(CARDIOLUX_DEEP_VIEWS)
// A deep view from a fractal file, or on the desktop a capture too (the page has no PNG reader).
bool read_deep_view(const std::string& path, ValoresFractal& v, deep::View& view) {
#if defined(__EMSCRIPTEN__)
  const int fd = abrir_slot(path);
  if (fd < 0) return false;
  TextoDos file(fd);
  return deep_text::read(file, true, v, view) == deep_text::Read::read;
#else
  InputView input;
  std::string error;
  if (!read_view(path, true, input, error)) return false;
  v = input.v;
  view = *input.deep;
  return true;
#endif
}

int bench_deep(const Options& o) {
  ValoresFractal v;
  deep::View view;
  if (!read_deep_view(o.deep_file, v, view)) {
    std::fprintf(stderr, "cardiolux-bench: %s: not a valid fractal file\n", o.deep_file.c_str());
    return 1;
  }
  const int width = o.width > 0 ? o.width : 640, height = o.width > 0 ? o.height : 480;
  const int limit = o.limit > 0 ? o.limit : v.limite;
  if (!deep::renderable(view, width, height)) {
    std::fputs("cardiolux-bench: the view is too deep for its pixels at that size\n", stderr);
    return 1;
  }
  mandel_set_threads(o.threads);
  std::vector<uint8_t> entry_of_steps(limit + 1, 1);
  const size_t stride = static_cast<size_t>(width);
  std::vector<uint8_t> band(stride * band_renderer::kBandRows);
  std::vector<double> ms;
  long long needed = 0, computed = 0;
  for (int r = 0; r < o.repeat; ++r) {
    const auto started = std::chrono::steady_clock::now();
    const deep::Renderer renderer(view, width, height, limit, !o.exact);
    for (int top = 0; top < height; top += band_renderer::kBandRows)
      renderer.compute_rows(top, std::min(band_renderer::kBandRows, height - top), entry_of_steps.data(),
                            band.data(), stride);
    const auto ended = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
    needed = renderer.needed_steps();
    computed = renderer.computed_steps();
  }
  std::printf("view=%s limit=%d mode=deep%s size=%dx%d runs_ms=", o.deep_file.c_str(), limit,
              o.exact ? "-exact" : "", width, height);
  for (size_t i = 0; i < ms.size(); ++i) std::printf(i ? ",%.3f" : "%.3f", ms[i]);
  std::printf(
      "\nmedian_ms=%.3f min_ms=%.3f needed_iterations=%lld computed_iterations=%lld skipped_iterations=%lld "
      "ratio=%.4f threads=%d kernel=%s\n",
      median_of(ms), *std::min_element(ms.begin(), ms.end()), needed, computed, needed - computed,
      needed ? static_cast<double>(computed) / needed : 0.0, mandel_threads(), mandel_kernel_in_use().name);
  return 0;
}

// The explorer's own drawing of a deep view, in deep mode, each time from nothing.
int bench_explorer_deep(const Options& o) {
  profundo::encender(true);
  if (!start_explorer(o)) return 1;
  const int fd = abrir_slot(o.deep_file);
  ValoresFractal v;
  profundo::Lectura read = profundo::Lectura::rechazada;
  if (fd >= 0) {
    TextoDos file(fd);
    read = profundo::leer(file, v);
  }
  if (read != profundo::Lectura::leida) {
    std::fprintf(stderr, "cardiolux-bench: %s: not a deep view the explorer draws\n", o.deep_file.c_str());
    return 1;
  }
  gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2;
  profundo::tomar_leida();
  gn_pasos = o.limit > 0 ? o.limit : v.limite;
  std::vector<double> ms;
  for (int r = 0; r < o.repeat; ++r) {
    profundo::descartar_calculos();
    const auto started = std::chrono::steady_clock::now();
    if (Mandelbrot(0, o.metodo) != 1) {
      std::fputs("cardiolux-bench: the drawing was stopped\n", stderr);
      return 1;
    }
    const auto ended = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
  }
  std::printf("view=%s limit=%d mode=explorer-%s runs_ms=", o.deep_file.c_str(), gn_pasos,
              o.metodo == 0 ? "progressive" : "direct");
  for (size_t i = 0; i < ms.size(); ++i) std::printf(i ? ",%.3f" : "%.3f", ms[i]);
  std::printf("\nmedian_ms=%.3f min_ms=%.3f threads=%d kernel=%s\n", median_of(ms),
              *std::min_element(ms.begin(), ms.end()), mandel_threads(), mandel_kernel_in_use().name);
  return 0;
}
#endif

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
#if defined(CARDIOLUX_DEEP_VIEWS)
  if (!o.deep_file.empty()) return o.metodo < 0 ? bench_deep(o) : bench_explorer_deep(o);
#endif
  if (!start_explorer(o)) return 1;
  if (o.scalar) mandel_set_kernel(mandel_kernel_named("scalar"));

  // A first, one-step drawing starts the workers and sizes the buffers, outside the timing.
  set_view(o, 1);
  Mandelbrot(0, 1);

  set_view(o, o.limit);
  const band_renderer::Print print{o.view[0], o.view[1], o.view[2], o.view[3], o.width, o.height, o.limit};
  std::vector<uint8_t> entry_of_steps(o.limit + 1, 1), band;
  const size_t stride = o.width > 0 ? band_renderer::row_stride(o.width) : 0;
  band.resize(stride * band_renderer::kBandRows);
  std::vector<double> ms;
  for (int r = 0; r < o.repeat; ++r) {
    const auto started = std::chrono::steady_clock::now();
    if (o.width > 0) {
      for (int top = 0; top < o.height; top += band_renderer::kBandRows)
        band_renderer::compute_rows(print, top, std::min(band_renderer::kBandRows, o.height - top),
                                    entry_of_steps.data(), band.data(), stride);
    } else if (Mandelbrot(0, o.metodo) != 1) {
      std::fputs("cardiolux-bench: the drawing was stopped\n", stderr);
      return 1;
    }
    const auto ended = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
  }
  const size_t n = ms.size();
  const double median = median_of(ms);

  const char* const kernel = mandel_kernel_in_use().name;
  std::printf("view=%.17g,%.17g,%.17g,%.17g limit=%d mode=%s style=%d kernel=%s size=%dx%d runs_ms=",
              o.view[0], o.view[1], o.view[2], o.view[3], o.limit,
              o.width > 0 ? "print" : o.metodo == 0 ? "progressive" : "direct", o.style,
              kernel, o.width > 0 ? o.width : 640,
              o.width > 0 ? o.height : 480);
  for (size_t i = 0; i < n; ++i) std::printf(i ? ",%.3f" : "%.3f", ms[i]);
  std::printf("\nmedian_ms=%.3f min_ms=%.3f useful_iterations=%llu threads=%d kernel=%s\n", median,
              *std::min_element(ms.begin(), ms.end()), static_cast<unsigned long long>(column_pool::useful_iterations()),
              mandel_threads(), kernel);
  return 0;
}
