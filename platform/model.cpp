#include "model.h"

#include <algorithm>
#include <iterator>

namespace model {
namespace {

// The colours a freshly opened 16-colour screen shows before the program sets its own.
constexpr Rgb6 kStartPalette[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

State& state() {
  static State s;
  return s;
}

void reset() {
  State& s = state();
  s.pixels.fill(0);
  std::copy(std::begin(kStartPalette), std::end(kStartPalette), s.palette.begin());
  s.color = 15;
  s.fill_color = 15;
  ++s.generation;
}

}  // namespace model
