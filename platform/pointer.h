// Pointer input (mouse, touch, the replay driver's pointer tokens) as the keys of the command
// map: a click shows the zoom grid or moves its target to the cell under the pointer, a double
// click also zooms in, wheel down and right click zoom out. The explorer decides nothing new:
// it gets the keys a user would type, so every picture is the one the key path draws.
#pragma once

#include <vector>

#include "pc_keyboard.h"

namespace pointer {

enum class Kind { click, double_click, right_click, wheel_up, wheel_down };

// A pointer action at a point of the 640x480 picture; a point outside it is on the bars.
struct Event {
  Kind kind = Kind::click;
  int x = 0, y = 0;
};

// What the translation needs of the explorer, read-only: whether a box (or the palette editor)
// is open, and the zoom grid (shown, its level, the target's column and row from the lower left).
struct Grid {
  bool box_open = false;
  bool shown = false;
  int level = 1;
  int column = 3, row = 3;
};

// The keys, in order, that do what `event` asks with the explorer in state `grid`.
std::vector<pc_keyboard::Code> translate(const Event& event, const Grid& grid);

// The explorer's grid as it stands; set once by the explorer at start.
using GridReader = Grid (*)();
void set_grid_reader(GridReader reader);

// Queues an event (a window or page callback); a full queue drops it.
constexpr int kQueueCapacity = 8;
void push(const Event& event);

// Called when the program waits for a key and the key buffer is empty: puts the next key of
// the pointer's translation into the key buffer, translating the next queued event with the
// state as it is now when the last translation is used up. One key a wait, as typed; false
// when there was nothing to give.
bool feed();

// True while queued events or translated keys wait.
bool pending();
void clear();

}  // namespace pointer
