// The web backend: a canvas in a page. Built twice. With threads the program runs in a worker
// of its own, where it may block, and reaches the page through calls run on the browser's main
// thread; with one thread (-sASYNCIFY) it hands control back to the page while it waits and
// every few milliseconds of long work. The page (web/page.js) turns key events into the
// console's codes through the one key table, exported below, and queues them.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "backend.h"
#include "key_buffer.h"
#include "key_legend.h"
#include "model.h"
#include "pc_keyboard.h"
#include "pointer.h"
#include "screen_placement.h"
#include "web_page.h"

namespace {

constexpr double kServiceIntervalMs = 4;
constexpr double kPresentIntervalMs = 16;
constexpr int kIdleWakeMs = 250;
// In the page's queue, beside 0..255 and 256 + scan code: requests, and pointer events packed
// as kPointerBase + (kind << 26 | x << 13 | y), x and y the canvas's pixels (below 8192).
constexpr int kCaptureRequest = -2, kShareRequest = -3, kRestartRequest = -4, kDeepRequest = -5;
constexpr int kPointerBase = -(1 << 30);

std::atomic<int32_t> g_keys_queued{0};  // bumped by the page with every key it queues
uint64_t g_presented_generation = ~0ull;
int g_presented_width = 0, g_presented_height = 0;
double g_next_service = 0, g_next_present = 0;
backend::CaptureHandler g_capture = nullptr;
web_page::ShareHandler g_share = nullptr;
web_page::DeepHandler g_deep = nullptr;
bool g_restart_asked = false;
screen_placement::AreaScaler g_scaler;
std::vector<uint32_t> g_picture(model::kWidth * model::kHeight), g_canvas;

#if defined(__EMSCRIPTEN_PTHREADS__)
#define ON_PAGE_INT MAIN_THREAD_EM_ASM_INT
#define ON_PAGE MAIN_THREAD_EM_ASM
#else
#define ON_PAGE_INT EM_ASM_INT
#define ON_PAGE EM_ASM

// Lets the page run (draw, take events) and comes back as soon as it has.
EM_ASYNC_JS(void, yield_to_page, (), { await Module.cardioluxYield(); });
// Comes back when the page has queued a key, or after `ms` milliseconds.
EM_ASYNC_JS(void, sleep_on_page, (int ms, int until_key), { await Module.cardioluxSleep(ms, until_key); });
#endif

// Keys the page has queued, into the key buffer; a capture request is carried out here.
void take_keys() {
  for (;;) {
    const int code = ON_PAGE_INT({ return Module.cardioluxNextKey(); });
    if (code == -1) return;
    if (code < kPointerBase + (1 << 29)) {
      const int packed = code - kPointerBase;
      const int width = ON_PAGE_INT({ return Module.canvas.width; });
      const int height = ON_PAGE_INT({ return Module.canvas.height; });
      const screen_placement::Point at = screen_placement::picture_point(
          screen_placement::place(width, height), packed >> 13 & 8191, packed & 8191);
      pointer::push({static_cast<pointer::Kind>(packed >> 26), at.x, at.y});
    } else if (code == kCaptureRequest) {
      if (g_capture) {
        const std::string said = g_capture();
        ON_PAGE({ Module.cardioluxSay(UTF8ToString($0)); }, said.c_str());
      }
    } else if (code == kShareRequest) {
      if (g_share) {
        const std::string view = g_share();
        ON_PAGE({ Module.cardioluxShare(UTF8ToString($0)); }, view.c_str());
      }
    } else if (code == kDeepRequest) {
      if (g_deep) g_deep();
    } else if (code == kRestartRequest) {
      g_restart_asked = true;
    } else if (code >= 256) {
      key_buffer::push_extended(static_cast<uint8_t>(code - 256));
    } else {
      key_buffer::push_plain(static_cast<uint8_t>(code));
    }
  }
}

// The picture through the palette, scaled by area to the canvas's device pixels, in the byte
// order the page's ImageData takes.
void present() {
  const int width = ON_PAGE_INT({ return Module.canvas.width; });
  const int height = ON_PAGE_INT({ return Module.canvas.height; });
  const model::State& s = model::state();
  if (s.generation == g_presented_generation && width == g_presented_width &&
      height == g_presented_height)
    return;
  g_presented_generation = s.generation;
  g_presented_width = width;
  g_presented_height = height;
  if (width < 1 || height < 1) return;
  screen_placement::picture_pixels(s, screen_placement::PixelOrder::abgr, g_picture.data());
  const screen_placement::Placement p = screen_placement::place(width, height);
  g_canvas.resize(static_cast<size_t>(p.width) * p.height);
  g_scaler.scale(g_picture.data(), p.width, p.height, g_canvas.data(), p.width);
  ON_PAGE({ Module.cardioluxPresent($0, $1, $2, $3, $4); }, g_canvas.data(), p.x, p.y, p.width, p.height);
}

void service(bool at_once) {
  take_keys();
  const double now = emscripten_get_now();
  if (at_once || now >= g_next_present) {
    present();
    g_next_present = emscripten_get_now() + kPresentIntervalMs;
  }
}

// Sleeps for `ms` milliseconds without keeping a core busy; with `until_key` it comes back
// earlier at any word from the page (a key queued, the canvas resized), for the caller to see.
void wait_on_page(int ms, bool until_key) {
#if defined(__EMSCRIPTEN_PTHREADS__)
  const double deadline = emscripten_get_now() + ms;
  for (;;) {
    const int32_t seen = g_keys_queued.load();
    if (until_key && ON_PAGE_INT({ return Module.cardioluxKeysWaiting(); }) > 0) return;
    const double left = deadline - emscripten_get_now();
    if (left <= 0) return;
    const int woken = emscripten_futex_wait(&g_keys_queued, seen, left);
    if (until_key && woken != -ETIMEDOUT) return;
  }
#else
  sleep_on_page(ms, until_key);
#endif
}

}  // namespace

// For the page: what a key press gives, (action << 16) | (kind << 8) | value, as the key table
// says; and where it bumps the count of keys queued.
extern "C" {
// The legend key, which the command map leaves unused, is the page's: action kLegendAction.
constexpr int kLegendAction = 3;
EMSCRIPTEN_KEEPALIVE int cardiolux_key_press(const char* dom_code, int shift, int ctrl, int alt, int num_lock) {
  pc_keyboard::Modifiers mods;
  mods.shift = shift, mods.ctrl = ctrl, mods.alt = alt, mods.num_lock = num_lock;
  const int usage = pc_keyboard::usage_by_dom_code(dom_code);
  if (usage == key_legend::kKeyUsage && !shift && !ctrl && !alt) return kLegendAction << 16;
  const pc_keyboard::Press press = pc_keyboard::translate(usage, mods);
  return (press.action << 16) | (press.code.kind << 8) | press.code.value;
}
// The legend as lines of "keys TAB what they do", in English or in Spanish.
EMSCRIPTEN_KEEPALIVE const char* cardiolux_legend(int english) {
  static std::string text[2];
  std::string& t = text[english ? 1 : 0];
  if (t.empty()) {
    size_t count = 0;
    const key_legend::Line* lines = key_legend::lines(count);
    for (size_t i = 0; i < count; ++i)
      t += std::string(lines[i].keys_in(english)) + "\t" + (english ? lines[i].english : lines[i].spanish) + "\n";
  }
  return t.c_str();
}
EMSCRIPTEN_KEEPALIVE int cardiolux_cp437(int codepoint) { return pc_keyboard::cp437_code(static_cast<uint32_t>(codepoint)); }
EMSCRIPTEN_KEEPALIVE int32_t* cardiolux_key_signal() { return reinterpret_cast<int32_t*>(&g_keys_queued); }
}

namespace backend {

bool open(std::string& error) {
  if (!ON_PAGE_INT({ return Module.canvas ? 1 : 0; })) {
    error = "the page has no canvas";
    return false;
  }
  g_presented_generation = ~0ull;
  return true;
}

void close() { ON_PAGE({ Module.cardioluxEnded(); }); }

void poll() { keep_alive(); }

void keep_alive() {
  const double now = emscripten_get_now();
  if (now < g_next_service) return;
  g_next_service = now + kServiceIntervalMs;
#if !defined(__EMSCRIPTEN_PTHREADS__)
  yield_to_page();
#endif
  service(false);
}

// The pointer's keys are given here, one a wait, each event translated with the state the
// earlier keys left. The page is told whether keys it gave are still to be read.
void wait_for_key() {
  service(true);
  ON_PAGE({ Module.cardioluxIdle($0); }, pointer::pending() || !key_buffer::empty() ? 1 : 0);
  while (key_buffer::empty() && !pointer::feed()) {
    wait_on_page(kIdleWakeMs, true);
    service(true);
  }
}

void delay_ms(unsigned ms) {
  service(true);
  wait_on_page(static_cast<int>(ms), false);
}

long seconds_now() {
  // A page under test may fix the clock, as the headless backend does.
  const int fixed = ON_PAGE_INT({ return Module.cardioluxClockStart || 0; });
  return fixed > 0 ? fixed : static_cast<long>(std::time(nullptr));
}

void set_capture_handler(CaptureHandler handler) { g_capture = handler; }

void show_message(const std::string& text) {
  ON_PAGE({ Module.cardioluxSay(UTF8ToString($0)); }, text.c_str());
}

}  // namespace backend

namespace web_page {

void set_share_handler(ShareHandler handler) { g_share = handler; }
void set_deep_handler(DeepHandler handler) { g_deep = handler; }

void wait_for_restart() {
  g_restart_asked = false;
  key_buffer::clear();
  while (!g_restart_asked) {
    wait_on_page(kIdleWakeMs, true);
    take_keys();
  }
  key_buffer::clear();
  pointer::clear();
}

}  // namespace web_page
