// Window key events to the console's codes. The expected codes are written out here from the
// PC console's documented values, not taken from the table under test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "pc_keyboard.h"

namespace {

using pc_keyboard::Code;
using pc_keyboard::Modifiers;
using pc_keyboard::Press;

// USB HID usages, as SDL's scancodes number the keys.
enum Usage {
  // Letters run in alphabetical order from 4, so Z is 4 + 25 = 29; the digits run 1 to 9 from 30,
  // with 0 last at 39. The function keys are consecutive too, which lets the table below write F3
  // as kF1 + 2.
  kA = 4, kC = 6, kM = 16, kX = 27, kZ = 29, k1 = 30, k2 = 31, k6 = 35, k0 = 39, kEnter = 40,
  kEsc = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45, kComma = 54, kF1 = 58,
  kF2 = 59, kF5 = 62, kF6 = 63, kF7 = 64, kF8 = 65, kF9 = 66, kF10 = 67, kF11 = 68, kF12 = 69,
  kPrintScreen = 70, kIns = 73, kHome = 74, kPgUp = 75, kDel = 76, kEnd = 77, kPgDn = 78,
  kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kKpEnter = 88, kKp5 = 93, kKp8 = 96, kKp9 = 97,
  kCapsLock = 57, kLeftShift = 225,
};

constexpr Modifiers kNone{};
// The fields stand in the order Shift, Ctrl, Alt, Num Lock; the fourth may be left out and is then
// off.
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};
constexpr Modifiers kNumLock{false, false, false, true};

// A plain code is one byte by itself, an extended one the byte after a leading 0. The two can
// share a value, so the kind counts in every comparison: plain 1 is Ctrl+A, extended 1 is Alt+Esc.
Code plain(int v) { return {Code::plain, static_cast<uint8_t>(v)}; }
Code ext(int v) { return {Code::extended, static_cast<uint8_t>(v)}; }
constexpr Code kText{Code::text, 0};
constexpr Code kNothing{};

// Puts a code into words for the failure messages, because the codes are compared with == inside
// EXPECT_TRUE, which by itself would report only false.
std::string describe(const Code& c) {
  switch (c.kind) {
    case Code::none: return "nothing";
    case Code::text: return "text";
    case Code::plain: return "plain " + std::to_string(c.value);
    case Code::extended: return "0, " + std::to_string(c.value);
  }
  return "?";
}

struct Case {
  const char* what;
  int usage;
  Modifiers mods;
  Code want;
};

// Checks one key press per row, action as well as code. Ctrl with a letter gives its place in the
// alphabet, which is the usage minus 3: A is 4 - 3 = 1, and M is 16 - 3 = 13, the code Enter has.
// Alt outranks Ctrl when both are held, and Shift under Num Lock puts the keypad back to cursor
// codes.
TEST(PcKeyboard, EveryKeyOfTheCommandMapAndItsModifiedCodes) {
  const Case cases[] = {
      // The command loop's extended keys.
      {"F1", kF1, kNone, ext(0x3B)},       {"F2", kF2, kNone, ext(0x3C)},
      {"F3", kF1 + 2, kNone, ext(0x3D)},   {"F4", kF1 + 3, kNone, ext(0x3E)},
      {"F5", kF5, kNone, ext(0x3F)},       {"F6", kF6, kNone, ext(0x40)},
      {"F7", kF7, kNone, ext(0x41)},       {"F8", kF8, kNone, ext(0x42)},
      {"F9", kF9, kNone, ext(0x43)},       {"F12", kF12, kNone, ext(0x86)},
      {"Up", kUp, kNone, ext(0x48)},       {"PgUp", kPgUp, kNone, ext(0x49)},
      {"Left", kLeft, kNone, ext(0x4B)},   {"Right", kRight, kNone, ext(0x4D)},
      {"Down", kDown, kNone, ext(0x50)},   {"PgDn", kPgDn, kNone, ext(0x51)},
      // Its plain keys that are no characters; the letters and digits are typed text.
      {"Enter", kEnter, kNone, plain(13)}, {"keypad Enter", kKpEnter, kNone, plain(13)},
      {"Esc", kEsc, kNone, plain(27)},     {"Z", kZ, kNone, kText},
      {"C", kC, kShift, kText},            {"1", k1, kNone, kText},
      {"Space", kSpace, kNone, kText},
      // Keys the loop ignores still give their own codes.
      {"F10", kF10, kNone, ext(0x44)},     {"F11", kF11, kNone, ext(0x85)},
      {"Home", kHome, kNone, ext(0x47)},   {"End", kEnd, kNone, ext(0x4F)},
      {"Ins", kIns, kNone, ext(0x52)},     {"Del", kDel, kNone, ext(0x53)},
      {"Tab", kTab, kNone, plain(9)},      {"Backspace", kBackspace, kNone, plain(8)},
      // Shift, Ctrl and Alt as the console gives them.
      {"Shift+F2", kF2, kShift, ext(0x55)}, {"Shift+F12", kF12, kShift, ext(0x88)},
      {"Shift+Tab", kTab, kShift, ext(0x0F)}, {"Shift+PgUp", kPgUp, kShift, ext(0x49)},
      {"Ctrl+F1", kF1, kCtrl, ext(0x5E)},   {"Alt+Ctrl+F5: Alt wins", kF5, {false, true, true}, ext(0x6C)},   {"Ctrl+Right", kRight, kCtrl, ext(0x74)},
      {"Ctrl+Left", kLeft, kCtrl, ext(0x73)}, {"Ctrl+PgUp", kPgUp, kCtrl, ext(0x84)},
      {"Ctrl+PgDn", kPgDn, kCtrl, ext(0x76)}, {"Ctrl+Up", kUp, kCtrl, ext(0x8D)},
      {"Ctrl+A", kA, kCtrl, plain(1)},      {"Ctrl+M is Enter's code", kM, kCtrl, plain(13)},
      {"Ctrl+Z", kZ, kCtrl, plain(26)},     {"Ctrl+Enter", kEnter, kCtrl, plain(10)},
      {"Ctrl+Backspace", kBackspace, kCtrl, plain(127)}, {"Ctrl+2", k2, kCtrl, ext(0x03)},
      {"Ctrl+6", k6, kCtrl, plain(30)},     {"Ctrl+1", k1, kCtrl, kNothing},
      {"Ctrl+Minus", kMinus, kCtrl, plain(31)}, {"Ctrl+Comma", kComma, kCtrl, kNothing},
      {"Alt+X", kX, kAlt, ext(0x2D)},       {"Alt+Z", kZ, kAlt, ext(0x2C)},
      {"Alt+C", kC, kAlt, ext(0x2E)},       {"Alt+M", kM, kAlt, ext(0x32)},
      {"Alt+1", k1, kAlt, ext(0x78)},       {"Alt+0", k0, kAlt, ext(0x81)},
      {"Alt+F1", kF1, kAlt, ext(0x68)},     {"Alt+F12", kF12, kAlt, ext(0x8C)},
      {"Alt+Up", kUp, kAlt, ext(0x98)},     {"Alt+PgDn", kPgDn, kAlt, ext(0xA1)},
      {"Alt+Esc", kEsc, kAlt, ext(0x01)},   {"Alt+Space", kSpace, kAlt, plain(32)},
      {"Alt+Ctrl+X: Alt wins", kX, {false, true, true}, ext(0x2D)},
      // The keypad: cursor keys with Num Lock off, digits (text) with it on, Shift swaps.
      {"keypad 8", kKp8, kNone, ext(0x48)}, {"keypad 9", kKp9, kNone, ext(0x49)},
      {"keypad 8, Num Lock", kKp8, kNumLock, kText},
      {"Shift keypad 8, Num Lock", kKp8, {true, false, false, true}, ext(0x48)},
      {"keypad 5", kKp5, kNone, kNothing},
      // Keys outside the table type whatever text they type, and nothing with Ctrl or Alt.
      {"Caps Lock", kCapsLock, kNone, kText}, {"Ctrl+Shift key", kLeftShift, kCtrl, kNothing},
  };
  for (const Case& c : cases) {
    const Press p = pc_keyboard::translate(c.usage, c.mods);
    // Rows that want kNothing expect deliver too: a key without a code is still an ordinary press,
    // not one the platform keeps.
    EXPECT_EQ(p.action, Press::deliver) << c.what;
    EXPECT_TRUE(p.code == c.want) << c.what << ": got " << describe(p.code) << ", want "
                                  << describe(c.want);
  }
}

TEST(PcKeyboard, FunctionCursorAndKeypadKeysWithEveryModifier) {
  // The console's extended codes, by key: plain, Shift, Ctrl, Alt.
  struct Row {
    const char* key;
    int usage;
    int plain, shift, ctrl, alt;  // scan codes after the 0; -1: the plain code instead
  };
  // F1 to F10 count up by one from 0x3B, 0x54, 0x5E and 0x68, so Shift+F10 is 0x54 + 9 = 0x5D. F11
  // and F12 lie apart, from 0x85 and 0x86 with steps of 2 per modifier. The cursor keys have no
  // Shift codes of their own and repeat the plain one.
  const Row rows[] = {
      {"F1", 58, 0x3B, 0x54, 0x5E, 0x68},  {"F2", 59, 0x3C, 0x55, 0x5F, 0x69},
      {"F3", 60, 0x3D, 0x56, 0x60, 0x6A},  {"F4", 61, 0x3E, 0x57, 0x61, 0x6B},
      {"F6", 63, 0x40, 0x59, 0x63, 0x6D},  {"F7", 64, 0x41, 0x5A, 0x64, 0x6E},
      {"F8", 65, 0x42, 0x5B, 0x65, 0x6F},  {"F9", 66, 0x43, 0x5C, 0x66, 0x70},
      {"F10", 67, 0x44, 0x5D, 0x67, 0x71}, {"F11", 68, 0x85, 0x87, 0x89, 0x8B},
      {"F12", 69, 0x86, 0x88, 0x8A, 0x8C}, {"Ins", 73, 0x52, 0x52, 0x92, 0xA2},
      {"Home", 74, 0x47, 0x47, 0x77, 0x97}, {"PgUp", 75, 0x49, 0x49, 0x84, 0x99},
      {"Del", 76, 0x53, 0x53, 0x93, 0xA3}, {"End", 77, 0x4F, 0x4F, 0x75, 0x9F},
      {"PgDn", 78, 0x51, 0x51, 0x76, 0xA1}, {"Right", 79, 0x4D, 0x4D, 0x74, 0x9D},
      {"Left", 80, 0x4B, 0x4B, 0x73, 0x9B}, {"Down", 81, 0x50, 0x50, 0x91, 0xA0},
      {"Up", 82, 0x48, 0x48, 0x8D, 0x98},
  };
  for (const Row& r : rows) {
    // Must keep the same order as want, since one index walks both.
    const Modifiers mods[] = {kNone, kShift, kCtrl, kAlt};
    const int want[] = {r.plain, r.shift, r.ctrl, r.alt};
    for (int m = 0; m < 4; ++m) {
      const Code got = pc_keyboard::translate(r.usage, mods[m]).code;
      EXPECT_TRUE(got == ext(want[m])) << r.key << " with modifier " << m << ": " << describe(got);
    }
  }
  // F5 alone: Ctrl+F5 is the capture key.
  EXPECT_TRUE(pc_keyboard::translate(kF5, kShift).code == ext(0x58));
  EXPECT_TRUE(pc_keyboard::translate(kF5, kAlt).code == ext(0x6C));

  // The keypad digits 1 to 9, 0 and its point: cursor codes with Num Lock off (Ctrl: the
  // Ctrl codes of those), typed digits with it on; keypad Enter is Enter.
  const int keypad_plain[] = {0x4F, 0x50, 0x51, 0x4B, -1, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
  // Index 0 to 8 are the digits 1 to 9, index 9 is 0 and index 10 the point. Digit 5, at index 4,
  // has no cursor code, hence the -1 above, yet Ctrl gives it 0x8F.
  const int keypad_ctrl[] = {0x75, 0x91, 0x76, 0x73, 0x8F, 0x74, 0x77, 0x8D, 0x84, 0x92, 0x93};
  for (int i = 0; i < 11; ++i) {
    // 89 is keypad 1, so i = 7 gives 96, keypad 8, with 0x48 alone and 0x8D under Ctrl.
    const int usage = 89 + i;
    const Code off = pc_keyboard::translate(usage, kNone).code;
    // The -1 must not reach ext(), which would cut it to the byte 255 and ask for an extended
    // code.
    EXPECT_TRUE(keypad_plain[i] < 0 ? off == kNothing : off == ext(keypad_plain[i])) << "keypad " << i;
    EXPECT_TRUE(pc_keyboard::translate(usage, kCtrl).code == ext(keypad_ctrl[i])) << "keypad " << i;
    EXPECT_TRUE(pc_keyboard::translate(usage, kNumLock).code == kText) << "keypad " << i;
  }
  EXPECT_TRUE(pc_keyboard::translate(kKpEnter, kNumLock).code == plain(13));
  EXPECT_TRUE(pc_keyboard::translate(kKpEnter, kCtrl).code == plain(10));

  // Ctrl with the bracket and backslash keys gives 27 to 29.
  EXPECT_TRUE(pc_keyboard::translate(47, kCtrl).code == plain(27));
  // The usages do not follow the order of the codes: 47, 49 and 48 give 27, 28 and 29. Those are
  // the characters' own ASCII codes less 64, as 91 - 64 = 27 for the opening bracket.
  EXPECT_TRUE(pc_keyboard::translate(49, kCtrl).code == plain(28));
  EXPECT_TRUE(pc_keyboard::translate(48, kCtrl).code == plain(29));
}

// Only the action is compared here: anything but deliver marks the press as the platform's own.
TEST(PcKeyboard, ThePlatformKeepsFullscreenAndCaptureForItself) {
  EXPECT_EQ(pc_keyboard::translate(kEnter, kAlt).action, Press::toggle_fullscreen);
  EXPECT_EQ(pc_keyboard::translate(kKpEnter, kAlt).action, Press::toggle_fullscreen);
  EXPECT_EQ(pc_keyboard::translate(kPrintScreen, kNone).action, Press::capture_screen);
  EXPECT_EQ(pc_keyboard::translate(kPrintScreen, kShift).action, Press::capture_screen);
  EXPECT_EQ(pc_keyboard::translate(kF5, kCtrl).action, Press::capture_screen);
  // Shift does not free Ctrl+F5 from the capture, but Alt does: the first test has Alt+Ctrl+F5
  // delivered as extended 0x6C.
  EXPECT_EQ(pc_keyboard::translate(kF5, {true, true, false}).action, Press::capture_screen);
}

// ASCII characters keep their own value, and accented letters get their place in the code page, as
// 0xE9 gives 130. The answer is -1 for control characters (0x1F, 0x7F) and for characters the page
// lacks, such as the euro sign, 0x20AC. Capitals differ here: E acute, 0xC9, has a place at 144,
// while A acute, 0xC1, has none.
TEST(PcKeyboard, TypedCharactersInCodePage437) {
  const std::pair<uint32_t, int> cases[] = {
      {'Z', 90}, {'z', 122}, {' ', 32}, {'~', 126}, {0xE1, 160}, {0xE9, 130}, {0xED, 161},
      {0xF3, 162}, {0xFA, 163}, {0xF1, 164}, {0xD1, 165}, {0xFC, 129}, {0xDC, 154},
      {0xBF, 168}, {0xA1, 173}, {0xC9, 144}, {0x7F, -1}, {0x1F, -1}, {0x20AC, -1}, {0xC1, -1},
  };
  for (const auto& [codepoint, want] : cases)
    EXPECT_EQ(pc_keyboard::cp437_code(codepoint), want) << std::hex << codepoint;
}

// Browser names become the same usage numbers that the window's scancodes carry, so translate()
// can take a key from either source. An unknown name gives -1.
TEST(PcKeyboard, BrowsersNameTheSameKeys) {
  const std::pair<const char*, int> cases[] = {
      {"KeyZ", kZ},         {"KeyA", kA},         {"Digit1", k1},        {"Digit0", k0},
      {"Enter", kEnter},    {"Escape", kEsc},     {"ArrowUp", kUp},      {"ArrowLeft", kLeft},
      {"PageUp", kPgUp},    {"PageDown", kPgDn},  {"F1", kF1},           {"F12", kF12},
      {"Numpad8", kKp8},    {"NumpadEnter", kKpEnter}, {"PrintScreen", kPrintScreen},
      {"Space", kSpace},    {"Minus", kMinus},    {"Tab", kTab},         {"Unidentified", -1},
  };
  for (const auto& [code, usage] : cases) EXPECT_EQ(pc_keyboard::usage_by_dom_code(code), usage) << code;
}

// A script token must end in the same code as the key pressed in the window: Alt+X is extended
// 0x2D in both. Upper and lower case are both accepted in names, and Ctrl outranks Shift, so
// Ctrl+Shift+F1 gives 0x5E, the code of Ctrl+F1.
TEST(PcKeyboard, KeyScriptsNameTheSameKeys) {
  struct ScriptCase {
    const char* token;
    bool extended;
    int code;
  };
  const ScriptCase cases[] = {
      {"F1", true, 0x3B},     {"f12", true, 0x86},       {"PgUp", true, 0x49},
      {"PgDn", true, 0x51},   {"Up", true, 0x48},        {"Enter", false, 13},
      {"Esc", false, 27},     {"Space", false, ' '},     {"Tab", false, 9},
      {"z", false, 'z'},      {"+", false, '+'},         {"Alt+X", true, 0x2D},
      {"alt+x", true, 0x2D},  {"Shift+F2", true, 0x55},  {"Ctrl+Right", true, 0x74},
      {"Ctrl+M", false, 13},  {"Ctrl+Shift+F1", true, 0x5E}, {"F5", true, 0x3F},
      {"Shift+F5", true, 0x58}, {"Alt+F5", true, 0x6C},
  };
  for (const ScriptCase& c : cases) {
    std::vector<headless::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(headless::parse_script(c.token, keys, error)) << c.token << ": " << error;
    // ASSERT, not EXPECT: the lines below read keys[0], which an empty vector does not have.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(keys[0].capture) << c.token;
    EXPECT_EQ(keys[0].extended, c.extended) << c.token;
    EXPECT_EQ(keys[0].code, c.code) << c.token;
  }
  // The keys the platform keeps for the capture press no code: the backend captures.
  for (const char* capture : {"PrintScreen", "printscreen", "Shift+PrintScreen", "Ctrl+F5",
                              "ctrl+f5@3", "Ctrl+Shift+F5"}) {
    std::vector<headless::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(headless::parse_script(capture, keys, error)) << capture << ": " << error;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].capture) << capture;
  }
  // Refused are combinations without a code for a script, an unknown modifier, a modifier without
  // a key, and unknown key names. Ctrl+1 gives no console code, as the first test shows, and
  // Alt+Enter is the fullscreen switch; Minus is a name for browsers, not for scripts.
  for (const char* bad : {"Shift+z", "Ctrl+1", "Alt+Enter", "Hyper+X", "Alt+", "F13", "Minus"}) {
    std::vector<headless::ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(headless::parse_script(bad, keys, error)) << bad;
  }
}

}  // namespace
