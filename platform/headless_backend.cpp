// The headless backend: keys come from a script, `delay` advances a virtual clock.
// It never waits for real and never hangs: a wait with no key left ends the run.
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>

#include "backend.h"
#include "headless.h"
#include "keyboard.h"

namespace headless {
namespace {

std::deque<ScriptKey> g_keys;
long g_clock_ms = 0;
long g_start_seconds = 1000000;
long g_polls_since_delivery = 0;
long g_polls_total = 0;
bool g_used_up = false;
std::string g_open_error;

const std::map<std::string, ScriptKey>& named_keys() {
  static const std::map<std::string, ScriptKey> names = [] {
    std::map<std::string, ScriptKey> m;
    auto plain = [&](const char* n, uint8_t c) { m[n] = ScriptKey{false, c, 0}; };
    auto ext = [&](const char* n, uint8_t c) { m[n] = ScriptKey{true, c, 0}; };
    plain("Enter", 13); plain("Esc", 27); plain("Space", ' '); plain("Tab", 9);
    plain("Backspace", 8);
    const uint8_t f_scans[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
    for (int i = 0; i < 12; ++i) ext(("F" + std::to_string(i + 1)).c_str(), f_scans[i]);
    ext("Up", 0x48); ext("Down", 0x50); ext("Left", 0x4B); ext("Right", 0x4D);
    ext("PgUp", 0x49); ext("PgDn", 0x51); ext("Home", 0x47); ext("End", 0x4F);
    ext("Ins", 0x52); ext("Del", 0x53);
    return m;
  }();
  return names;
}

void deliver_next() {
  const ScriptKey key = g_keys.front();
  g_keys.pop_front();
  g_polls_since_delivery = 0;
  if (key.extended) keyboard::push_extended(key.code);
  else keyboard::push_plain(key.code);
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
      if (*end != '\0' || at < 1) {
        error = "bad poll count in key token '" + token + "'";
        return false;
      }
      name = token.substr(0, at_sign);
    }
    ScriptKey key;
    const auto named = named_keys().find(name);
    if (named != named_keys().end()) {
      key = named->second;
    } else if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
      key.code = static_cast<uint8_t>(name[0]);
    } else {
      error = "unknown key token '" + token + "'";
      return false;
    }
    key.at_poll = at;
    keys.push_back(key);
  }
  return true;
}

void start(std::vector<ScriptKey> keys, long start_seconds) {
  g_keys.assign(keys.begin(), keys.end());
  g_clock_ms = 0;
  g_start_seconds = start_seconds;
  g_polls_since_delivery = 0;
  g_polls_total = 0;
  g_used_up = false;
  keyboard::clear();
}

void fail_next_open(const std::string& error_text) { g_open_error = error_text; }
bool script_used_up() { return g_used_up; }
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

void wait_for_key() {
  using namespace headless;
  if (g_keys.empty()) {
    g_used_up = true;
    throw ProgramEnd{};
  }
  deliver_next();
}

void delay_ms(unsigned ms) {
  using namespace headless;
  g_clock_ms += ms;
  if (g_keys.empty() && keyboard::empty()) {
    g_used_up = true;
    throw ProgramEnd{};
  }
  if (!g_keys.empty() && g_keys.front().at_poll == 0) deliver_next();
}

long seconds_now() { return headless::g_start_seconds + headless::g_clock_ms / 1000; }

}  // namespace backend
