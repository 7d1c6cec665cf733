#include "state_dump.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "globales.h"
#include "mandel.h"
#include "model.h"
#include "modo_profundo.h"
#include "safe_file.h"

namespace dump {

nlohmann::json state_json() {
  using nlohmann::json;
  json j;
  j["gf_x1"] = gf_x1;
  j["gf_y1"] = gf_y1;
  j["gf_x2"] = gf_x2;
  j["gf_y2"] = gf_y2;
  j["gn_pasos"] = gn_pasos;
  j["gn_max_x"] = gn_max_x;
  j["gn_max_y"] = gn_max_y;
  j["gn_Estilo"] = gn_Estilo;
  j["gn_Paleta"] = gn_Paleta;
  j["a1"] = a1;
  j["p1"] = p1;
  j["a2"] = a2;
  j["p2"] = p2;
  j["a3"] = a3;
  j["p3"] = p3;
  j["t1"] = t1;
  j["t2"] = t2;
  j["t3"] = t3;
  json colors = json::array();
  for (const auto& c : gzn_color) colors.push_back({c[0], c[1], c[2]});
  j["gzn_color"] = colors;
  j["gn_GrillaActiva"] = gn_GrillaActiva;
  j["gn_Grilla_x"] = gn_Grilla_x;
  j["gn_Grilla_y"] = gn_Grilla_y;
  j["gn_LevelZoom"] = gn_LevelZoom;
  j["gn_MaxGrilla"] = gn_MaxGrilla;
  j["old_x"] = old_x;
  j["old_y"] = old_y;
  j["p_buf"] = p_buf != nullptr;
  j["p_dlg"] = p_dlg != nullptr;
  j["gu_size"] = gu_size;
  j["gn_RangoPaleta"] = gn_RangoPaleta;
  j["gn_RangoFractal"] = gn_RangoFractal;
  if (gpf_fractal == nullptr) j["gpf_fractal"] = nullptr;
  else if (gpf_fractal == &Mandelbrot) j["gpf_fractal"] = "Mandelbrot";
  else j["gpf_fractal"] = "unknown";
  j["gs_fractal"] = std::string(gs_fractal, strnlen(gs_fractal, sizeof gs_fractal));
  json palette = json::array();
  for (const auto& c : model::state().palette) palette.push_back({c.r, c.g, c.b});
  j["palette"] = palette;
  // Deep mode's view past doubles, every digit (the key is absent otherwise).
  if (profundo::activo()) j["deep_view"] = profundo::bordes();
  return j;
}

bool write_json(const std::string& path, nlohmann::json j, bool exited, int exit_status,
                std::string& error) {
  j["exited"] = exited;
  j["exit_status"] = exit_status;
  // Doubles go out with 17 significant digits: the library would write the shortest form, so
  // each top-level double stands in as a marker string that the formatted number replaces.
  std::vector<std::pair<std::string, std::string>> doubles;
  for (auto& item : j.items())
    if (item.value().is_number_float()) {
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", item.value().get<double>());
      // A double that prints like an integer (-0 above all) must read back as a double.
      if (std::strspn(number, "-0123456789") == std::strlen(number)) std::strcat(number, ".0");
      doubles.emplace_back("\"@double:" + item.key() + "@\"", number);
      item.value() = "@double:" + item.key() + "@";
    }
  // Bytes that are not UTF-8 (a code page 437 name) must not make the dump throw.
  std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  for (const auto& [marker, number] : doubles) text.replace(text.find(marker), marker.size(), number);
  return write_whole_file(path, text + '\n', error);
}

}  // namespace dump
