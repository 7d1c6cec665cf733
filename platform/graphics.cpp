// Every graphics, keyboard and timer operation, implemented once on the drawing model.
#include "graphics.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "backend.h"
#include "font8x8.h"
#include "key_buffer.h"
#include "model.h"
#include "utf8.h"

namespace {

using model::kHeight;
using model::kWidth;

// True between a successful initgraph and closegraph. The drawing calls do not check it; getmaxx
// and getmaxy answer 0 while it is false.
bool g_open = false;
int g_result = grOk;
std::string g_error_text;

inline bool on_screen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

// Clips pixel by pixel, so callers may pass coordinates off the screen, and keeps the colour
// within 0..15. It leaves the generation alone: the drawing call runs touched() once after its
// last pixel.
inline void plot(int x, int y, int color) {
  if (on_screen(x, y)) model::state().pixels[y * kWidth + x] = static_cast<uint8_t>(color & 15);
}

inline void touched() { ++model::state().generation; }

// Starts the block that getimage fills; putimage takes the size from it. It is moved with memcpy,
// so the caller's block needs no special alignment.
struct ImageHeader {
  uint16_t width, height;
};
constexpr unsigned kHeaderBytes = sizeof(ImageHeader);

inline unsigned row_bytes(unsigned width) { return (width + 1) / 2; }  // two pixels a byte

}  // namespace

void initgraph(int* driver, int* mode, const char* /*driver_path*/) {
  if (*driver != VGA || *mode != VGAHI) {
    g_result = grNotDetected;
    g_error_text = "Modo de pantalla no disponible";
    return;
  }
  // Reset comes before the backend opens, so the screen starts from a fresh model; closegraph does
  // not reset, which keeps the last picture readable.
  model::reset();
  std::string error;
  if (!backend::open(error)) {
    g_result = grNotDetected;
    g_error_text = error;
    return;
  }
  g_open = true;
  g_result = grOk;
}

int graphresult() { return g_result; }

const char* grapherrormsg(int code) {
  return code == grOk ? "Sin error" : g_error_text.c_str();
}

int getmaxx() { return g_open ? kWidth - 1 : 0; }
int getmaxy() { return g_open ? kHeight - 1 : 0; }

void closegraph() {
  if (!g_open) return;
  backend::close();
  g_open = false;
}

void cleardevice() {
  model::state().pixels.fill(0);
  touched();
}

void setcolor(int color) { model::state().color = color & 15; }

void setfillstyle(int /*pattern*/, int color) { model::state().fill_color = color & 15; }

void bar3d(int left, int top, int right, int bottom, int /*depth*/, int /*topflag*/) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // A reference, not a copy of the whole model; plot changes only the pixels, so both colours hold
  // throughout. The outline is drawn after the fill and overwrites its edges.
  const model::State& s = model::state();
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) plot(x, y, s.fill_color);
  for (int x = left; x <= right; ++x) {
    plot(x, top, s.color);
    plot(x, bottom, s.color);
  }
  for (int y = top; y <= bottom; ++y) {
    plot(left, y, s.color);
    plot(right, y, s.color);
  }
  touched();
}

void line(int x1, int y1, int x2, int y2) {
  const int color = model::state().color;
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  // Bresenham's error term, with dy kept negative so that one loop serves every direction. From
  // (0,0) to (3,1) it starts at 3 - 1 = 2 and plots (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  for (;;) {
    plot(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    // Taken once for both tests: the second must see the error as it was before the x step changed
    // it.
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
  touched();
}

void putpixel(int x, int y, int color) {
  plot(x, y, color);
  touched();
}

void outtextxy(int x, int y, const char* text) {
  const int color = model::state().color;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  // Decoding moves s forward, while cell counts code points, so a two-byte letter still takes one
  // 8-pixel cell.
  for (int cell = 0; *s; ++cell) {
    uint32_t cp;
    utf8::next_codepoint(s, cp);  // a malformed byte draws as the Latin-1 character it is
    const uint8_t* rows = font8x8::glyph(cp);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (rows[r] & (0x80 >> c)) plot(x + cell * 8 + c, y + r, color);
  }
  touched();
}

unsigned imagesize(int left, int top, int right, int bottom) {
  const unsigned width = static_cast<unsigned>(std::abs(right - left)) + 1;
  const unsigned height = static_cast<unsigned>(std::abs(bottom - top)) + 1;
  // 1ull makes the product 64-bit, so a huge rectangle cannot wrap into a small size. The full
  // screen needs 4 + 320 * 480 = 153604 bytes and therefore gives 0.
  const unsigned long long bytes = kHeaderBytes + 1ull * row_bytes(width) * height;
  return bytes >= 0x10000 ? 0 : static_cast<unsigned>(bytes);
}

void getimage(int left, int top, int right, int bottom, void* block) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const ImageHeader header{static_cast<uint16_t>(right - left + 1),
                           static_cast<uint16_t>(bottom - top + 1)};
  auto* bytes = static_cast<uint8_t*>(block);
  std::memcpy(bytes, &header, kHeaderBytes);
  uint8_t* data = bytes + kHeaderBytes;
  const unsigned stride = row_bytes(header.width);
  // The pixels are ORed in below, so old bytes in the block would mix with them.
  std::memset(data, 0, stride * header.height);
  for (int y = 0; y < header.height; ++y)
    for (int x = 0; x < header.width; ++x) {
      const int sx = left + x, sy = top + y;
      // Parts off the screen are stored as entry 0, and the header keeps the full size asked for.
      const uint8_t v = on_screen(sx, sy) ? model::pixel(sx, sy) : 0;
      // Even columns take the high half: entries 3 and 10 pack into 0x3A.
      data[y * stride + x / 2] |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
    }
}

void putimage(int left, int top, const void* block, int op) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  ImageHeader header;
  std::memcpy(&header, bytes, kHeaderBytes);
  const uint8_t* data = bytes + kHeaderBytes;
  const unsigned stride = row_bytes(header.width);
  for (int y = 0; y < header.height; ++y)
    for (int x = 0; x < header.width; ++x) {
      const uint8_t packed = data[y * stride + x / 2];
      const int v = (x & 1) ? (packed & 15) : (packed >> 4);
      // NOT_PUT inverts the saved value, not the screen's: 3 is drawn as 12. Any other op copies.
      plot(left + x, top + y, op == NOT_PUT ? 15 - v : v);
    }
  touched();
}

void getpalette(palettetype* pal) {
  pal->size = 16;
  for (int i = 0; i < 16; ++i) pal->colors[i] = static_cast<signed char>(i);
}

void setrgbpalette(int color, int red, int green, int blue) {
  if (color < 0 || color > 15) return;
  model::state().palette[color] = {static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                                   static_cast<uint8_t>(blue & 63)};
  // No pixel changes here, but the picture looks different, so the generation must move too.
  touched();
}

int kbhit() {
  backend::poll();
  return key_buffer::empty() ? 0 : 1;
}

int getch() {
  // An extended key leaves its scan code in the buffer after the 0, so the next call returns it
  // without waiting.
  if (key_buffer::empty()) backend::wait_for_key();
  return key_buffer::pop();
}

void delay(unsigned milliseconds) { backend::delay_ms(milliseconds); }

void keep_alive() { backend::keep_alive(); }

long time_of_day() { return backend::seconds_now(); }
