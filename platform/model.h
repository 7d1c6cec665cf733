// The drawing model: plain memory that every graphics operation works on and that every
// backend shows. Tools and tests read it directly.
#pragma once

#include <array>
#include <cstdint>

namespace model {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb6 {
  uint8_t r, g, b;  // 0..63, as the colour registers hold them
  bool operator==(const Rgb6& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct State {
  std::array<uint8_t, kWidth * kHeight> pixels{};  // palette entry per pixel, row-major
  std::array<Rgb6, 16> palette{};
  int color = 15;
  int fill_color = 15;
  uint64_t generation = 0;  // bumped on every visible change, so backends present only when needed
};

State& state();

// Resets the model to a freshly opened screen: all entry 0, the library's start-up palette.
void reset();

inline uint8_t pixel(int x, int y) { return state().pixels[y * kWidth + x]; }

// Expands a 6-bit component to 8 bits the way the screenshots and the window show it.
inline uint8_t expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace model
