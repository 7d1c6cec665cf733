// Runs the explorer, or parts of it, on the headless backend for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model.h"

namespace explorer {

using Screen = std::array<uint8_t, model::kWidth * model::kHeight>;

struct Run {
  int status = -1;
  bool exited = false;  // ended through the program's own exit, not because the script ran out
};

// The whole program with a key script (see headless::parse_script); `al_empezar` as
// fractal_main takes it.
Run run(const std::string& keys, void (*al_empezar)() = nullptr);

// The state right after start-up's graphics opening and fractal selection, with no picture
// drawn; `keys` feed whatever the test calls next.
void open_screen(const std::string& keys = "");

// Feeds a new key script to the program state as it stands.
void feed(const std::string& keys);

inline Screen screen() { return model::state().pixels; }

}  // namespace explorer
