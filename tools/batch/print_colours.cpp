#include "print_colours.h"

#include "color_de_pasos.h"
#include "model.h"

png_io::Palette generated_palette(const ValoresPaleta& waves, int turn) {
  png_io::Palette palette{};
  for (int k = 1; k <= 15; ++k) {
    const ColorOnda c = color_de_ondas(waves, (k - 1 + turn) % 15 + 1);
    palette[k] = {model::expand6(static_cast<uint8_t>(c.r)),
                  model::expand6(static_cast<uint8_t>(c.g)),
                  model::expand6(static_cast<uint8_t>(c.b))};
  }
  return palette;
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
