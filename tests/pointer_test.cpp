// Pointer input as keys: the translation alone, and whole runs where each pointer script must
// leave exactly the state and picture of the key script a user would type instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state_dump.h"
#include "explorer.h"
#include "headless.h"
#include "pointer.h"

namespace {

using pc_keyboard::Code;
using pointer::Kind;
namespace scan = pc_keyboard::scan;

std::string spelled(const std::vector<Code>& keys) {
  std::string s;
  for (const Code& k : keys) {
    if (!s.empty()) s += ' ';
    if (k.kind == Code::plain) s += k.value == 13 ? std::string("Enter") : std::string(1, static_cast<char>(k.value));
    else if (k.value == scan::Up) s += "Up";
    else if (k.value == scan::Down) s += "Down";
    else if (k.value == scan::Left) s += "Left";
    else if (k.value == scan::Right) s += "Right";
    else s += "?";
  }
  return s;
}

TEST(Pointer, TranslationIntoTheKeysOfTheCommandMap) {
  const pointer::Grid hidden{false, false, 1, 3, 3};
  const pointer::Grid shown{false, true, 1, 3, 3};
  struct Case { pointer::Event event; pointer::Grid grid; const char* keys; };
  const Case cases[] = {
      {{Kind::click, 320, 240}, hidden, "z"},
      {{Kind::click, 320, 240}, shown, ""},  // already there
      {{Kind::click, 0, 0}, shown, "Left Left Up Up"},
      {{Kind::click, 639, 479}, shown, "Right Right Down Down"},
      {{Kind::click, 400, 240}, shown, "Right"},  // centred nearest: one step right
      {{Kind::double_click, 600, 50}, hidden, "z Right Right Up Up Enter"},
      {{Kind::double_click, 320, 240}, shown, "Enter"},
      {{Kind::wheel_up, 0, 479}, shown, "Left Left Down Down Enter"},
      {{Kind::wheel_down, 10, 10}, hidden, "x"},
      {{Kind::right_click, 10, 10}, shown, "x"},
      // Deeper levels: 8 * level steps per axis, targets 1 .. 8 * level - 3.
      {{Kind::click, 100, 400}, {false, true, 2, 7, 7}, "Left Left Left Left Left Down Down Down Down Down"},
      {{Kind::click, 639, 0}, {false, true, 8, 60, 61}, "Right"},
      {{Kind::click, 0, 479}, {false, true, 8, 2, 1}, "Left"},
      // The bars around the picture and an open box: nothing.
      {{Kind::click, -1, 240}, hidden, ""},
      {{Kind::double_click, 640, 240}, shown, ""},
      {{Kind::right_click, 320, -1}, shown, ""},
      {{Kind::wheel_up, 320, 480}, shown, ""},
      {{Kind::click, 320, 240}, {true, false, 1, 3, 3}, ""},
      {{Kind::wheel_down, 320, 240}, {true, true, 1, 3, 3}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spelled(pointer::translate(c.event, c.grid)), c.keys)
        << "event " << static_cast<int>(c.event.kind) << " at " << c.event.x << "," << c.event.y;
}

TEST(Pointer, ScriptTokensAreParsedOrRefused) {
  std::vector<headless::ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(headless::parse_script("Click:0,0 doubleclick:639,479 RightClick:-5,9 WheelUp:1,2 WheelDown:700,-3",
                                     keys, error)) << error;
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_TRUE(keys[1].is_pointer);
  EXPECT_EQ(keys[1].pointer.kind, Kind::double_click);
  EXPECT_EQ(keys[2].pointer.x, -5);
  EXPECT_EQ(keys[4].pointer.y, -3);
  for (const char* bad : {"Click:1", "Click:1,", "Click:,1", "Click:1,2,3", "Click:a,1", "Tap:1,1",
                          "Click:1,2@5", "Click:100001,0", "Click:0,-100001", "Click: 1,2", "Click:1,+2"})
    EXPECT_FALSE(headless::parse_script(bad, keys, error)) << bad;
  // Only the five names make a pointer token: ':' is a key like any printable character.
  ASSERT_TRUE(headless::parse_script(": :@3 #", keys, error)) << error;
  ASSERT_EQ(keys.size(), 3u);
  for (const auto& k : keys) EXPECT_FALSE(k.is_pointer);
  EXPECT_EQ(keys[0].code, ':');
  EXPECT_EQ(keys[1].at_poll, 3);
  EXPECT_EQ(keys[2].code, '#');
  EXPECT_FALSE(headless::parse_script("Tap:1,1", keys, error));
  EXPECT_NE(error.find("unknown key token 'Tap:1,1'"), std::string::npos) << error;
  // A bad token of any length is quoted by its first 80 characters.
  EXPECT_FALSE(headless::parse_script(std::string(1 << 24, 'x'), keys, error));
  EXPECT_LT(error.size(), 160u);
  EXPECT_NE(error.find("'" + std::string(80, 'x') + "...'"), std::string::npos) << error;
}

// Each pointer script against the key script that must leave the same state and picture.
TEST(Pointer, ScriptsLeaveTheStatesOfTheirKeyScripts) {
  struct Case { const char* pointer_script; const char* key_script; };
  const Case cases[] = {
      {"Click:320,240", "Z"},
      {"Click:320,240 Click:0,0", "Z Left Left Up Up"},
      {"Click:320,240 Click:639,479", "Z Right Right Down Down"},
      {"DoubleClick:600,50", "Z Right Right Up Up Enter"},
      {"WheelUp:320,240", "Z Enter"},
      {"WheelUp:320,240 WheelDown:5,5", "Z Enter X"},
      {"RightClick:600,400", "X"},
      {"Z PgUp Click:100,400 DoubleClick:100,400", "Z PgUp Left Left Left Left Left Down Down Down Down Down Enter"},
      // The bars: -1 and 640 across, -1 and 480 down are outside the picture.
      {"Click:-1,240 DoubleClick:640,240 RightClick:320,-1 WheelUp:320,480 WheelDown:-300,-300 Z", "Z"},
      // An open box (coordinates, iteration limit, palette editor, about): the pointer does
      // nothing there; after the box it works again.
      {"C Click:320,240 DoubleClick:0,0 WheelDown:5,5 Esc Click:320,240", "C Esc Z"},
      {"T WheelUp:320,240 RightClick:1,1 Esc", "T Esc"},
      {"P Click:320,240 RightClick:100,100 Esc", "P Esc"},
      {"F12 WheelDown:320,240 Enter Click:0,0", "F12 Enter Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pointer_script) + "  vs  " + c.key_script);
    explorer::run(c.pointer_script);
    const auto pointer_state = dump::state_json();
    const auto pointer_screen = explorer::screen();
    explorer::run(c.key_script);
    EXPECT_EQ(pointer_state, dump::state_json());
    EXPECT_TRUE(pointer_screen == explorer::screen()) << "the pictures differ";
  }
}

}  // namespace
