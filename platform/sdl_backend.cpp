// The SDL2 backend: a resizable window showing the drawing model, keys from the
// keyboard in the codes a PC console delivers, and real waiting.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "backend.h"
#include "key_buffer.h"
#include "key_legend.h"
#include "model.h"
#include "pc_keyboard.h"
#include "pointer.h"
#include "screen_placement.h"
#include "utf8.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// poll() runs from kbhit in tight loops: look at events only this often.
constexpr auto kServiceInterval = milliseconds(4);
// Presents at most about 60 times a second, and spend at most a fifth of the time presenting
// where a present is slow (one core, software rendering), but show a running drawing at least
// ten times a second.
constexpr auto kPresentIntervalMin = milliseconds(16);
constexpr auto kPresentIntervalMax = milliseconds(100);
constexpr int kPresentShare = 5;
// wait_for_key wakes this often even without events, in case the model changed.
constexpr int kIdleWakeMs = 250;
constexpr auto kTitleMessageTime = milliseconds(4000);
constexpr const char* kTitle = "Cardiolux";

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;  // the picture, 640x480
SDL_Texture* g_scaled = nullptr;   // the picture scaled by area, between whole multiples
int g_scaled_width = 0, g_scaled_height = 0;
screen_placement::AreaScaler g_scaler;
std::vector<uint32_t> g_picture(model::kWidth * model::kHeight);

bool g_quit = false;          // sticky: every later call ends the run too
bool g_dirty = true;          // window needs repainting whatever the model says
uint64_t g_presented_generation = 0;
Clock::time_point g_next_service{};
Clock::time_point g_next_present{};
backend::CaptureHandler g_capture = nullptr;
int g_points_w = model::kWidth, g_points_h = model::kHeight;  // the window's size in points
bool g_title_message = false;
bool g_legend = false;   // the key legend over the picture; the model stays as it is
bool g_english = false;  // the desktop's language is English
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

// SDL names the window in UTF-8 for today's desktops; older window managers read the legacy
// name, whose type says Latin-1, so that one gets the title in Latin-1.
void set_title(const std::string& title) {
  SDL_SetWindowTitle(g_window, title.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const std::string legacy = utf8::to_latin1(title);
  XChangeProperty(info.info.x11.display, info.info.x11.window, XA_WM_NAME, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(legacy.data()),
                  static_cast<int>(legacy.size()));
  XFlush(info.info.x11.display);
#endif
}

// A message in the title for a few seconds.
void show_title(const std::string& message) {
  set_title(std::string(kTitle) + " - " + message);
  g_title_message = true;
  g_title_reset = Clock::now() + kTitleMessageTime;
}

void capture_screen() {
  if (g_capture) show_title(g_capture());
}

void toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(g_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_dirty = true;
}

// Printable keys arrive as text input instead, so that layout, Shift and Caps Lock apply.
// The legend key (unused by the command map) shows the legend; while it is shown, the next
// key only hides it.
void deliver_key(const SDL_KeyboardEvent& key) {
  const Uint16 mod = key.keysym.mod;
  pc_keyboard::Modifiers mods;
  mods.shift = mod & KMOD_SHIFT;
  mods.ctrl = mod & KMOD_CTRL;
  mods.alt = mod & KMOD_LALT;  // the right Alt is AltGr on most layouts: it types text
  mods.num_lock = mod & KMOD_NUM;
  g_drop_text = mods.ctrl || mods.alt;
  const bool legend_key = key.keysym.scancode == key_legend::kKeyUsage && !mods.shift && !mods.ctrl && !mods.alt;
  if (g_legend || legend_key) {
    if (key.repeat) return;
    g_legend = !g_legend && legend_key;
    g_drop_text = true;  // the text of a key that hides the legend goes with it
    g_dirty = true;
    return;
  }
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

// A mouse event at window point (x, y): to the picture's pixel through the placement in the
// window's points. The size is the one the events so far have set, not SDL's latest: a click
// queued before a resize belongs to the size it was made at.
void deliver_pointer(pointer::Kind kind, int x, int y) {
  const screen_placement::Point at =
      screen_placement::picture_point(screen_placement::place(g_points_w, g_points_h), x, y);
  pointer::push({kind, at.x, at.y});
}

// A click or a turn of the wheel while the legend is shown only hides it.
bool hide_legend() {
  if (!g_legend) return false;
  g_legend = false;
  g_dirty = true;
  return true;
}

// SDL counts the clicks of a quick series: the second of each pair is a double click.
void deliver_button(const SDL_MouseButtonEvent& button) {
  if (hide_legend()) return;
  if (button.button == SDL_BUTTON_LEFT)
    deliver_pointer(button.clicks % 2 == 0 ? pointer::Kind::double_click : pointer::Kind::click,
                    button.x, button.y);
  else if (button.button == SDL_BUTTON_RIGHT)
    deliver_pointer(pointer::Kind::right_click, button.x, button.y);
}

void deliver_wheel(const SDL_MouseWheelEvent& wheel) {
  int y = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
  if (y == 0 || hide_legend()) return;
  int mouse_x = 0, mouse_y = 0;
  SDL_GetMouseState(&mouse_x, &mouse_y);
  deliver_pointer(y > 0 ? pointer::Kind::wheel_up : pointer::Kind::wheel_down, mouse_x, mouse_y);
}

void create_texture() {
  if (g_texture) SDL_DestroyTexture(g_texture);
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                model::kWidth, model::kHeight);
  if (g_texture) SDL_SetTextureScaleMode(g_texture, SDL_ScaleModeNearest);
  if (g_scaled) SDL_DestroyTexture(g_scaled);
  g_scaled = nullptr;
  g_scaled_width = g_scaled_height = 0;
}

// The texture the scaled picture goes into, made for each new size.
SDL_Texture* scaled_texture(int width, int height) {
  if (g_scaled && g_scaled_width == width && g_scaled_height == height) return g_scaled;
  if (g_scaled) SDL_DestroyTexture(g_scaled);
  g_scaled = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  g_scaled_width = g_scaled ? width : 0;
  g_scaled_height = g_scaled ? height : 0;
  return g_scaled;
}

// Copies pixels into a streaming texture through `fill(pixels, pitch in pixels)`.
template <class Fill>
bool upload(SDL_Texture* texture, Fill fill) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  fill(static_cast<uint32_t*>(pixels), pitch / static_cast<int>(sizeof(uint32_t)));
  SDL_UnlockTexture(texture);
  return true;
}

// Below 640x480 one-pixel lines would be lost; a window manager keeps to the minimum size we
// set, and without one we put the window back to it.
void keep_minimum_size() {
  if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  if (w < model::kWidth || h < model::kHeight)
    SDL_SetWindowSize(g_window, std::max(w, model::kWidth), std::max(h, model::kHeight));
}

void handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      g_quit = true;
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: g_quit = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          g_points_w = std::max(ev.window.data1, 1);
          g_points_h = std::max(ev.window.data2, 1);
          keep_minimum_size();
          g_dirty = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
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
    case SDL_MOUSEBUTTONDOWN:
      deliver_button(ev.button);
      break;
    case SDL_MOUSEWHEEL:
      deliver_wheel(ev.wheel);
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
  screen_placement::picture_pixels(s, screen_placement::PixelOrder::argb, g_picture.data());
  if (g_legend) key_legend::draw(g_picture.data(), g_english);
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(g_renderer, &width, &height) != 0) return;
  const screen_placement::Placement p = screen_placement::place(width, height);
  const SDL_Rect dest{p.x, p.y, p.width, p.height};
  SDL_Texture* source = g_texture;
  if (p.whole_multiple()) {
    const bool ok = upload(g_texture, [](uint32_t* to, int pitch) {
      for (int y = 0; y < model::kHeight; ++y)
        std::copy_n(&g_picture[y * model::kWidth], model::kWidth, to + y * pitch);
    });
    if (!ok) return;
  } else {
    source = scaled_texture(p.width, p.height);
    if (!source || !upload(source, [&](uint32_t* to, int pitch) {
          g_scaler.scale(g_picture.data(), p.width, p.height, to, pitch);
        }))
      return;
  }
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);  // the bars around the 4:3 picture
  SDL_RenderCopy(g_renderer, source, nullptr, &dest);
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
    set_title(kTitle);
    g_title_message = false;
  }
  if (!present_pending()) return;
  if (!at_once && now < g_next_present) return;
  present();
  const auto done = Clock::now();
  const auto interval = std::clamp(std::chrono::duration_cast<milliseconds>(done - now) * kPresentShare,
                                   milliseconds(kPresentIntervalMin), milliseconds(kPresentIntervalMax));
  g_next_present = done + interval;
}

void destroy_all() {
  if (g_scaled) SDL_DestroyTexture(g_scaled);
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_scaled = nullptr;
  g_scaled_width = g_scaled_height = 0;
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

// The largest whole multiple of 640x480 that fits the usable desktop of the first display
// with a usual title bar and border around it (a window's decorations are known only once it
// is shown, and a window resized then would jump).
int window_scale() {
  constexpr int kTitleBar = 40, kBorder = 4;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int k = 1;
  while ((k + 1) * model::kWidth + 2 * kBorder <= usable.w &&
         (k + 1) * model::kHeight + kTitleBar + kBorder <= usable.h)
    ++k;
  return k;
}

}  // namespace

namespace backend {

bool open(std::string& error) {
  if (g_window) return true;  // already open: keep the one window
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
  SDL_SetWindowMinimumSize(g_window, model::kWidth, model::kHeight);
  set_title(kTitle);
  SDL_GetWindowSize(g_window, &g_points_w, &g_points_h);
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) return fail(error);
  create_texture();
  if (!g_texture) return fail(error);
  SDL_StartTextInput();
  g_dirty = true;
  g_next_service = g_next_present = Clock::now();
  g_english = key_legend::english_desktop();
  show_title(key_legend::title_hint(g_english));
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
  // The pointer's keys are given here, when the explorer waits, so that each event is
  // translated with the state its earlier keys left.
  while (key_buffer::empty() && !pointer::feed()) {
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

void set_capture_handler(CaptureHandler handler) { g_capture = handler; }

void show_message(const std::string& text) { show_title(text); }

}  // namespace backend
