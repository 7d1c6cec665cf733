#include "explorer.h"

#include <gtest/gtest.h>

#include <vector>

#include "fractal.h"
#include "graficos.h"
#include "headless.h"

namespace explorer {
namespace {

std::vector<headless::ScriptKey> parse(const std::string& keys) {
  std::vector<headless::ScriptKey> parsed;
  std::string error;
  EXPECT_TRUE(headless::parse_script(keys, parsed, error)) << error;
  return parsed;
}

}  // namespace

// A run starts from the values at load, which hold no saved area: release what a test left.
Run run(const std::string& keys, void (*al_empezar)()) {
  clean_graphics();
  headless::start(parse(keys));
  Run r;
  r.status = fractal_main(al_empezar);
  r.exited = !headless::script_used_up();
  return r;
}

void open_screen(const std::string& keys) {
  clean_graphics();
  headless::start(parse(keys));
  cargar_valores_iniciales();
  EXPECT_EQ(InicializarGraficos(), 1);
  SeleccionarFractal("MANDELBROT");
}

void feed(const std::string& keys) { headless::start(parse(keys)); }

}  // namespace explorer
