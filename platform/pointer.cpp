#include "pointer.h"

#include <algorithm>
#include <deque>

#include "key_buffer.h"
#include "model.h"

namespace pointer {
namespace {

using pc_keyboard::Code;
namespace scan = pc_keyboard::scan;

constexpr int kLevelMax = 8;  // the grid's deepest level; 8 * level steps per axis

GridReader g_reader = nullptr;
std::deque<Event> g_events;
std::deque<Code> g_keys;

int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The target position (1 .. 8 * level - 3) whose four steps are centred nearest the pointer:
// `offset` is the pointer's pixel counted from the origin of the grid's axis, `length` the
// axis in pixels. The pointer's centre in steps is (2 * offset + 1) * steps / (2 * length);
// the target starts two steps before it, rounded.
int target(int offset, int length, int level) {
  const int steps = 8 * level;
  const int first = floor_div((2 * offset + 1) * steps - 3 * length, 2 * length);
  return std::clamp(first + 1, 1, steps - 3);
}

void repeat(std::vector<Code>& keys, int count, uint8_t up, uint8_t down) {
  for (int i = 0; i < count; ++i) keys.push_back({Code::extended, up});
  for (int i = 0; i > count; --i) keys.push_back({Code::extended, down});
}

// The arrow presses that take the shown grid's target to the cell under the pointer.
void move_to(std::vector<Code>& keys, const Event& e, const Grid& g) {
  const int level = std::clamp(g.level, 1, kLevelMax);
  const int column = target(e.x, model::kWidth, level);
  const int row = target(model::kHeight - 1 - e.y, model::kHeight, level);
  repeat(keys, column - g.column, scan::Right, scan::Left);
  repeat(keys, row - g.row, scan::Up, scan::Down);
}

}  // namespace

std::vector<Code> translate(const Event& e, const Grid& g) {
  std::vector<Code> keys;
  const bool on_picture = e.x >= 0 && e.x < model::kWidth && e.y >= 0 && e.y < model::kHeight;
  if (g.box_open || !on_picture) return keys;
  switch (e.kind) {
    case Kind::right_click:
    case Kind::wheel_down: keys.push_back({Code::plain, 'x'}); break;
    case Kind::click:
      if (!g.shown) keys.push_back({Code::plain, 'z'});
      else move_to(keys, e, g);
      break;
    case Kind::double_click:
    case Kind::wheel_up:
      if (!g.shown) keys.push_back({Code::plain, 'z'});
      move_to(keys, e, g);
      keys.push_back({Code::plain, 13});
      break;
  }
  return keys;
}

void set_grid_reader(GridReader reader) { g_reader = reader; }

void push(const Event& event) {
  if (static_cast<int>(g_events.size()) < kQueueCapacity) g_events.push_back(event);
}

bool feed() {
  while (g_keys.empty() && !g_events.empty()) {
    const Event e = g_events.front();
    g_events.pop_front();
    if (!g_reader) continue;  // nobody to ask: the pointer does nothing
    const std::vector<Code> keys = translate(e, g_reader());
    g_keys.assign(keys.begin(), keys.end());
  }
  if (g_keys.empty()) return false;
  const Code code = g_keys.front();
  g_keys.pop_front();
  if (code.kind == Code::extended) key_buffer::push_extended(code.value);
  else key_buffer::push_plain(code.value);
  return true;
}

bool pending() { return !g_events.empty() || !g_keys.empty(); }

void clear() {
  g_events.clear();
  g_keys.clear();
}

}  // namespace pointer
