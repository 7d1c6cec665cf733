#include "print_colours.h"

#include "color_de_pasos.h"
#include "model.h"
#include "tabla_colores.h"

namespace {

png_io::Rgb8 rgb8(int r, int g, int b) {
  return {model::expand6(static_cast<uint8_t>(r)), model::expand6(static_cast<uint8_t>(g)),
          model::expand6(static_cast<uint8_t>(b))};
}

// Entry k shows the colour of entry (k - 1 + turn) % 15 + 1, as the rotation turns them.
png_io::Palette turned(const png_io::Palette& palette, int turn) {
  png_io::Palette out = palette;
  for (int k = 1; k <= 15; ++k) out[k] = palette[(k - 1 + turn) % 15 + 1];
  return out;
}

}  // namespace

png_io::Palette generated_palette(const ValoresPaleta& waves, int turn) {
  png_io::Palette palette{};
  for (int k = 1; k <= 15; ++k) {
    const ColorOnda c = color_de_ondas(waves, (k - 1 + turn) % 15 + 1);
    palette[k] = rgb8(c.r, c.g, c.b);
  }
  return palette;
}

png_io::Palette view_palette(const InputView& view, int turn) {
  if (view.shown) return turned(*view.shown, turn);
  const ValoresPaleta& w = view.v.paleta;
  if (w.a1 == 0 && w.p1 == 0 && w.a2 == 0 && w.p2 == 0 && w.a3 == 0 && w.p3 == 0) {
    png_io::Palette table{};
    for (int k = 0; k < 16; ++k) table[k] = rgb8(gzn_color[k][0], gzn_color[k][1], gzn_color[k][2]);
    return turned(table, turn);
  }
  return generated_palette(w, turn);
}

std::vector<uint8_t> entries_of_steps(int limit, int style) {
  std::vector<uint8_t> entry_of_steps(limit + 1, 0);
  for (int steps = 1; steps <= limit; ++steps)
    entry_of_steps[steps] = static_cast<uint8_t>(color_de_pasos(steps, style));
  return entry_of_steps;
}

void average(const uint8_t* entries, size_t stride, int width, int rows, int n,
             const png_io::Palette& palette, uint8_t* rgb) {
  const int area = n * n;
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx) {
          const png_io::Rgb8 c =
              palette[entries[static_cast<size_t>(r * n + dy) * stride + x * n + dx]];
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      for (int ch = 0; ch < 3; ++ch)
        rgb[(static_cast<size_t>(r) * width + x) * 3 + ch] =
            static_cast<uint8_t>((sum[ch] + area / 2) / area);
    }
}
