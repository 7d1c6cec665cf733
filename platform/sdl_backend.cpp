// The SDL2 backend: a resizable window showing the drawing model, keys from the
// keyboard in the codes a PC console delivers, and real waiting.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <utility>

#include "backend.h"
#include "key_buffer.h"
#include "model.h"
#include "pc_keyboard.h"
#include "utf8.h"
#include "window_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// poll() runs from kbhit in tight loops: look at events only this often.
constexpr auto kServiceInterval = milliseconds(4);
constexpr auto kPresentInterval = milliseconds(16);  // about 60 frames a second
// wait_for_key wakes this often even without events, in case the model changed.
constexpr int kIdleWakeMs = 250;
constexpr auto kTitleMessageTime = milliseconds(4000);
constexpr const char* kTitle = "Cardiolux";

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;

bool g_quit = false;          // sticky: every later call ends the run too
bool g_dirty = true;          // window needs repainting whatever the model says
uint64_t g_presented_generation = 0;
Clock::time_point g_next_service{};
Clock::time_point g_next_present{};
window_capture::Handler g_capture = nullptr;
bool g_title_message = false;
Clock::time_point g_title_reset{};

// SDL's scancodes are the USB HID usages the key table is indexed by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_PAGEUP == 75 &&
              SDL_SCANCODE_PAGEDOWN == 78 && SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_RETURN == 40);

// Text that a key press with Ctrl or Alt types (Alt+x types "x" on X11) is not the console's:
// that key has given its own code already.
bool g_drop_text = false;

void deliver_text(const char* text) {
  if (std::exchange(g_drop_text, false)) return;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    uint32_t cp;
    if (!utf8::next_codepoint(s, cp)) continue;  // not text a keyboard could type
    const int code = pc_keyboard::cp437_code(cp);
    if (code >= 0) key_buffer::push_plain(static_cast<uint8_t>(code));
  }
}

void capture_screen() {
  if (!g_capture) return;
  const std::string title = std::string(kTitle) + " - " + g_capture();
  SDL_SetWindowTitle(g_window, title.c_str());
  g_title_message = true;
  g_title_reset = Clock::now() + kTitleMessageTime;
}

void toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(g_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_dirty = true;
}

// Printable keys arrive as text input instead, so that layout, Shift and Caps Lock apply.
void deliver_key(const SDL_KeyboardEvent& key) {
  const Uint16 mod = key.keysym.mod;
  pc_keyboard::Modifiers mods;
  mods.shift = mod & KMOD_SHIFT;
  mods.ctrl = mod & KMOD_CTRL;
  mods.alt = mod & KMOD_LALT;  // the right Alt is AltGr on most layouts: it types text
  mods.num_lock = mod & KMOD_NUM;
  g_drop_text = mods.ctrl || mods.alt;
  const pc_keyboard::Press press = pc_keyboard::translate(key.keysym.scancode, mods);
  switch (press.action) {
    case pc_keyboard::Press::toggle_fullscreen:
      if (!key.repeat) toggle_fullscreen();
      return;
    case pc_keyboard::Press::capture_screen:
      if (!key.repeat) capture_screen();
      return;
    case pc_keyboard::Press::deliver:
      break;
  }
  if (press.code.kind == pc_keyboard::Code::plain) key_buffer::push_plain(press.code.value);
  if (press.code.kind == pc_keyboard::Code::extended) key_buffer::push_extended(press.code.value);
}

void create_texture() {
  if (g_texture) SDL_DestroyTexture(g_texture);
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                model::kWidth, model::kHeight);
}

void handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      g_quit = true;
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: g_quit = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: g_dirty = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      deliver_key(ev.key);
      break;
    case SDL_TEXTINPUT:
      deliver_text(ev.text.text);
      break;
    case SDL_RENDER_DEVICE_RESET:  // textures were lost with the device
      create_texture();
      g_dirty = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      g_dirty = true;
      break;
    default:
      break;
  }
}

void present() {
  const model::State& s = model::state();
  g_presented_generation = s.generation;
  g_dirty = false;
  if (!g_texture) return;
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    const model::Rgb6 c = s.palette[i];
    lut[i] = 0xFF000000u | uint32_t(model::expand6(c.r)) << 16 |
             uint32_t(model::expand6(c.g)) << 8 | model::expand6(c.b);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(g_texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < model::kHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* src = &s.pixels[y * model::kWidth];
    for (int x = 0; x < model::kWidth; ++x) row[x] = lut[src[x] & 15];
  }
  SDL_UnlockTexture(g_texture);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);  // the bars around the 4:3 picture
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
}

bool present_pending() {
  return g_dirty || model::state().generation != g_presented_generation;
}

// Handles every queued event, then presents if needed (at once, or once the frame cap allows).
void service(bool at_once) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(ev);
  if (g_quit) throw ProgramEnd{};
  const auto now = Clock::now();
  if (g_title_message && now >= g_title_reset) {
    SDL_SetWindowTitle(g_window, kTitle);
    g_title_message = false;
  }
  if (!present_pending()) return;
  if (!at_once && now < g_next_present) return;
  present();
  g_next_present = now + kPresentInterval;
}

void destroy_all() {
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  SDL_Quit();
}

bool fail(std::string& error) {
  error = SDL_GetError();
  destroy_all();
  return false;
}

// The largest whole multiple of 640x480 that leaves room for decorations and panels.
int window_scale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int k = 1;
  while ((k + 1) * model::kWidth <= 0.9 * usable.w && (k + 1) * model::kHeight <= 0.9 * usable.h) ++k;
  return k;
}

}  // namespace

namespace backend {

bool open(std::string& error) {
  if (g_window) return true;  // already open: keep the one window
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  // Without a display SDL quietly picks an invisible driver; nobody could see or type there.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_SetError("no display available (SDL fell back to its %s video driver)", driver);
    return fail(error);
  }
  const int k = window_scale();
  g_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              k * model::kWidth, k * model::kHeight, SDL_WINDOW_RESIZABLE);
  if (!g_window) return fail(error);
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) return fail(error);
  // Letterboxes the picture when the window is not 4:3.
  if (SDL_RenderSetLogicalSize(g_renderer, model::kWidth, model::kHeight) != 0) return fail(error);
  create_texture();
  if (!g_texture) return fail(error);
  SDL_StartTextInput();
  g_dirty = true;
  g_next_service = g_next_present = Clock::now();
  present();
  return true;
}

void close() {
  if (!g_window) return;
  SDL_StopTextInput();
  destroy_all();
}

void poll() { keep_alive(); }

void keep_alive() {
  if (g_quit) throw ProgramEnd{};
  if (!g_window) return;
  const auto now = Clock::now();
  if (now < g_next_service) return;
  g_next_service = now + kServiceInterval;
  service(false);
}

void wait_for_key() {
  if (g_quit) throw ProgramEnd{};
  if (!g_window) throw ProgramEnd{};  // no window, no keys: waiting would never end
  service(true);
  while (key_buffer::empty()) {
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, kIdleWakeMs)) handle(ev);
    service(true);
  }
}

void delay_ms(unsigned ms) {
  if (g_quit) throw ProgramEnd{};
  const auto deadline = Clock::now() + milliseconds(ms);
  if (!g_window) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  for (;;) {
    service(false);
    const auto now = Clock::now();
    if (now >= deadline) return;
    // Wake for the deadline, or earlier when a frame waits for the cap to allow it.
    auto wake = deadline;
    if (present_pending()) wake = std::min(wake, g_next_present);
    const auto left = std::chrono::ceil<milliseconds>(wake - now).count();
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, static_cast<int>(std::max<long long>(left, 0)))) handle(ev);
  }
}

long seconds_now() { return static_cast<long>(std::time(nullptr)); }

}  // namespace backend

namespace window_capture {

void set_handler(Handler handler) { g_capture = handler; }

}  // namespace window_capture
