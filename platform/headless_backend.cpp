// The headless backend: keys come from a script, `delay` advances a virtual clock, and what
// the capture handler answers to a capture key is kept as the window's title would show it.
// It never waits for real and never hangs: a wait with no key left ends the run.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "backend.h"
#include "headless.h"
#include "key_buffer.h"
#include "pc_keyboard.h"
#include "pointer.h"

namespace headless {
namespace {

std::deque<ScriptKey> g_keys;
void (*g_on_used_up)() = nullptr;
long g_clock_ms = 0;
long g_start_seconds = 1000000;
long g_polls_since_delivery = 0;
long g_polls_total = 0;
bool g_used_up = false;
std::string g_open_error;
backend::CaptureHandler g_capture = nullptr;
std::string g_title;

// "[Shift+|Ctrl+|Alt+]...NAME": a key of the console's table pressed with those modifiers,
// the capture key (PrintScreen, Ctrl+F5), or a single printable character typed as it stands.
bool parse_key(const std::string& token, ScriptKey& key) {
  pc_keyboard::Modifiers mods;
  std::string name = token;
  for (;;) {
    const auto plus = name.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 == name.size()) break;
    const std::string mod = name.substr(0, plus);
    if (strcasecmp(mod.c_str(), "Shift") == 0) mods.shift = true;
    else if (strcasecmp(mod.c_str(), "Ctrl") == 0) mods.ctrl = true;
    else if (strcasecmp(mod.c_str(), "Alt") == 0) mods.alt = true;
    else return false;
    name.erase(0, plus + 1);
  }
  const bool modified = mods.shift || mods.ctrl || mods.alt;
  if (!modified && name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
    key.code = static_cast<uint8_t>(name[0]);
    return true;
  }
  if (!modified && strcasecmp(name.c_str(), "Space") == 0) {
    key.code = ' ';
    return true;
  }
  const int usage = pc_keyboard::usage_by_name(name);
  if (usage < 0) return false;
  const pc_keyboard::Press press = pc_keyboard::translate(usage, mods);
  if (press.action == pc_keyboard::Press::capture_screen) {
    key.capture = true;
    return true;
  }
  const pc_keyboard::Code code = press.code;
  if (code.kind != pc_keyboard::Code::plain && code.kind != pc_keyboard::Code::extended)
    return false;  // types text (write the character itself), or gives no code (Alt+Enter)
  key.extended = code.kind == pc_keyboard::Code::extended;
  key.code = code.value;
  return true;
}

struct PointerName {
  const char* name;
  pointer::Kind kind;
};
constexpr PointerName kPointerNames[] = {{"Click", pointer::Kind::click},
                                         {"DoubleClick", pointer::Kind::double_click},
                                         {"RightClick", pointer::Kind::right_click},
                                         {"WheelUp", pointer::Kind::wheel_up},
                                         {"WheelDown", pointer::Kind::wheel_down}};

// The pointer action a token names before its colon ("Click:3,4"), or null: only those five
// names make a pointer token, so ':' and "a:b" are keys (or unknown ones).
const PointerName* pointer_name(const std::string& token) {
  const auto colon = token.find(':');
  if (colon == std::string::npos) return nullptr;
  const std::string name = token.substr(0, colon);
  for (const PointerName& n : kPointerNames)
    if (strcasecmp(n.name, name.c_str()) == 0) return &n;
  return nullptr;
}

// "KIND:X,Y" in picture coordinates, X and Y whole numbers, KIND one of kPointerNames.
bool parse_pointer(const std::string& token, ScriptKey& key) {
  const PointerName* found = pointer_name(token);
  const auto colon = token.find(':');
  const auto comma = token.find(',', colon);
  if (!found || comma == std::string::npos) return false;
  auto number = [](const std::string& text, int& out) {
    // An optional minus, then digits only: no plus sign, no spaces, no hexadecimal.
    const size_t digits = text.size() - (text.empty() || text[0] != '-' ? 0 : 1);
    if (digits == 0 || digits > 7 ||
        text.find_first_not_of("0123456789", text.size() - digits) != std::string::npos)
      return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < -kMaxPointerOffset || v > kMaxPointerOffset) return false;
    out = static_cast<int>(v);
    return true;
  };
  key.is_pointer = true;
  key.pointer.kind = found->kind;
  return number(token.substr(colon + 1, comma - colon - 1), key.pointer.x) &&
         number(token.substr(comma + 1), key.pointer.y);
}

// A token as an error message quotes it: its first 80 characters at most.
std::string quoted(const std::string& token) {
  constexpr size_t kShown = 80;
  return "'" + (token.size() > kShown ? token.substr(0, kShown) + "...' (" + std::to_string(token.size()) +
                                            " characters)"
                                      : token + "'");
}

// The run ends here: whoever watches sees the state before the program's exit clean-up.
[[noreturn]] void script_ran_out() {
  g_used_up = true;
  if (g_on_used_up) g_on_used_up();
  throw ProgramEnd{};
}

// A pointer token becomes its keys as the explorer stands now; the first goes into the buffer.
void deliver_next() {
  const ScriptKey key = g_keys.front();
  g_keys.pop_front();
  g_polls_since_delivery = 0;
  if (key.capture) {
    if (g_capture) g_title = g_capture();
  } else if (key.is_pointer) {
    pointer::push(key.pointer);
    pointer::feed();
  } else if (key.extended) {
    key_buffer::push_extended(key.code);
  } else {
    key_buffer::push_plain(key.code);
  }
}

}  // namespace

bool parse_script(const std::string& text, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    std::string name = token;
    long at = 0;
    const auto at_sign = token.rfind('@');
    if (at_sign != std::string::npos && at_sign > 0 && at_sign + 1 < token.size()) {
      const std::string count = token.substr(at_sign + 1);
      char* end = nullptr;
      at = std::strtol(count.c_str(), &end, 10);
      if (*end != '\0' || at < 1 || at > kMaxPollCount) {
        error = "bad poll count in key token " + quoted(token);
        return false;
      }
      name = token.substr(0, at_sign);
    }
    ScriptKey key;
    if (pointer_name(name)) {
      if (!parse_pointer(name, key)) {
        error = "bad pointer token " + quoted(token);
        return false;
      }
      if (at != 0) {
        error = "a pointer token is given at the next wait, not at a poll: " + quoted(token);
        return false;
      }
    } else if (!parse_key(name, key)) {
      error = "unknown key token " + quoted(token);
      return false;
    }
    key.at_poll = at;
    keys.push_back(key);
  }
  return true;
}

std::string without_comment_lines(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] == '#') continue;
    kept += line;
    kept += '\n';
  }
  return kept;
}

void start(std::vector<ScriptKey> keys, long start_seconds) {
  g_keys.assign(keys.begin(), keys.end());
  g_clock_ms = 0;
  g_start_seconds = start_seconds;
  g_polls_since_delivery = 0;
  g_polls_total = 0;
  g_used_up = false;
  g_title.clear();
  key_buffer::clear();
  pointer::clear();
}

void fail_next_open(const std::string& error_text) { g_open_error = error_text; }
void on_used_up(void (*callback)()) { g_on_used_up = callback; }
bool script_used_up() { return g_used_up; }
const std::string& last_title() { return g_title; }
long virtual_ms() { return g_clock_ms; }
long polls_total() { return g_polls_total; }

}  // namespace headless

namespace backend {

bool open(std::string& error) {
  if (!headless::g_open_error.empty()) {
    error = headless::g_open_error;
    headless::g_open_error.clear();
    return false;
  }
  return true;
}

void close() {}

void poll() {
  using namespace headless;
  ++g_polls_total;
  ++g_polls_since_delivery;
  if (!g_keys.empty() && g_keys.front().at_poll > 0 &&
      g_polls_since_delivery >= g_keys.front().at_poll)
    deliver_next();
}

void keep_alive() {}

// The keys a pointer token gave come first, one a wait; a pointer token that gives none (the
// bars, an open box) and a capture key put nothing into the buffer: the wait goes on with the
// next key.
void wait_for_key() {
  using namespace headless;
  while (key_buffer::empty() && !pointer::feed()) {
    if (g_keys.empty()) script_ran_out();
    deliver_next();
  }
}

void delay_ms(unsigned ms) {
  using namespace headless;
  g_clock_ms += ms;
  // The keys a pointer token gave go before the script's next.
  if (key_buffer::empty() && pointer::feed()) return;
  if (pointer::pending()) return;
  if (g_keys.empty() && key_buffer::empty()) {
    script_ran_out();
  }
  if (!g_keys.empty() && g_keys.front().at_poll == 0) deliver_next();
}

long seconds_now() { return headless::g_start_seconds + headless::g_clock_ms / 1000; }

void set_capture_handler(CaptureHandler handler) { headless::g_capture = handler; }

void show_message(const std::string& text) { headless::g_title = text; }

}  // namespace backend
