// The PC console's keyboard: the codes getch delivers for each key, with Shift, Ctrl and Alt
// as the BIOS gives them (Alt wins over Ctrl, Ctrl over Shift). One table holds them; every
// backend and the key-script parser translate through it, and the explorer names its scan
// codes from here.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc_keyboard {

// Scan codes that follow the 0 of a function or cursor key.
namespace scan {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41,
                  F8 = 0x42, F9 = 0x43, F10 = 0x44, F11 = 0x85, F12 = 0x86;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F,
                  Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
}  // namespace scan

// What a key gives: nothing, a plain code (ASCII or code page 437), 0 then a scan code, or
// the character the keyboard layout types (it arrives as text, see cp437_code).
struct Code {
  enum Kind : uint8_t { none, plain, extended, text };
  Kind kind = none;
  uint8_t value = 0;
  bool operator==(const Code& o) const { return kind == o.kind && value == o.value; }
};

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;  // alt: the left Alt; AltGr types text
  bool num_lock = false;
};

// What a key press does: the program gets `code`, or the platform acts on it itself.
struct Press {
  enum Action : uint8_t { deliver, toggle_fullscreen, capture_screen };
  Action action = deliver;
  Code code;
};

// A key by its USB HID keyboard usage, the number SDL's scancodes carry.
Press translate(int hid_usage, Modifiers mods);

// The code page 437 code of a typed character, or -1 when the console has none.
int cp437_code(uint32_t codepoint);

// The HID usage of a key by the name a browser gives it (KeyboardEvent.code: "KeyZ",
// "ArrowUp", "Numpad8", "PrintScreen"), or -1.
int usage_by_dom_code(std::string_view code);

// The HID usage of a key by the name key scripts give it ("F1", "PgUp", "Enter", "X",
// "7", "Minus", "PrintScreen", case-insensitive), or -1.
int usage_by_name(std::string_view name);

}  // namespace pc_keyboard
