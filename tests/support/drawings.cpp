#include "drawings.h"

#include <algorithm>
#include <thread>

#include "column_pool.h"
#include "headless.h"
#include "kernels.h"
#include "key_buffer.h"
#include "model.h"
#include "processors.h"

namespace drawings {

Outcome draw(fnc_fractal routine, const std::vector<Drawing>& sequence, const std::string& keys) {
  explorer::open_screen(keys);
  model::State& s = model::state();
  for (int i = 0; i < model::kWidth * model::kHeight; ++i) s.pixels[i] = static_cast<uint8_t>(i % 13 + 1);
  int result = -1;
  for (const Drawing& d : sequence) {
    gn_max_x = d.columns - 1;
    gn_max_y = d.rows - 1;
    gn_Estilo = d.estilo;
    gf_x1 = d.view.x1;
    gf_y1 = d.view.y1;
    gf_x2 = d.view.x2;
    gf_y2 = d.view.y2;
    gn_pasos = d.limit;
    result = routine(0, d.metodo);
  }
  return {result, explorer::screen(), headless::polls_total(), !key_buffer::empty(), gn_pasos};
}

std::vector<std::string> kernel_names() {
  std::vector<std::string> names;
  for (const MandelKernelEntry* k : mandel_kernels_available()) names.push_back(k->name);
  return names;
}

int hardware_threads() { return usable_processors(); }

void restore_renderer() {
  mandel_set_threads(0);
  mandel_set_kernel(nullptr);
  gn_max_x = 639;
  gn_max_y = 479;
}

}  // namespace drawings
