/*
 * Turns a key press, given as a USB HID usage plus modifiers, into the code a DOS console program
 * would read or an action the platform carries out itself. One constant table holds a row for each
 * key it knows; translate() picks a row by usage and then a column by modifier, while the two name
 * lookups go from a browser or script name back to the usage that translate() takes. Keys marked
 * as text carry no character here: the backend receives that separately as Unicode and passes it
 * through cp437_code(). Nothing is stored between calls, so they can come in any order.
 */
#include "pc_keyboard.h"

#include <strings.h>

#include <string>

namespace pc_keyboard {
namespace {

constexpr Code none{};
// The value 0 is only a filler. The SDL backend pushes nothing for this kind and waits for the
// text event, so that the character is not delivered twice.
constexpr Code text{Code::text, 0};
constexpr Code plain(uint8_t v) { return {Code::plain, v}; }
constexpr Code ext(uint8_t v) { return {Code::extended, v}; }

// One key with its code in each modifier state. Rows are filled by position, so the order of these
// fields must match the columns of kRows; keypad comes last with a default, so only rows that need
// it name it.
struct Row {
  const char* name;
  const char* dom;  // the key's name in a browser's KeyboardEvent.code
  uint8_t usage;    // USB HID keyboard usage
  Code normal, shift, ctrl, alt;
  bool keypad = false;  // Num Lock swaps its normal and Shift codes
};

// Letters: Ctrl gives the control codes 1 to 26, Alt the key's scan code.
#define LETTER(ch, scan_code)                                                                 \
  {#ch, "Key" #ch, static_cast<uint8_t>(4 + (#ch[0] - 'A')), text, text, plain(#ch[0] - 'A' + 1), \
   ext(scan_code)}

// Each usage, name and dom may appear only once, because every lookup stops at the first match. As
// an example of the macro, LETTER(C, 0x2E) gives usage 4 + 2 = 6, plain code 3 with Ctrl and
// extended 0x2E with Alt.
constexpr Row kRows[] = {
    LETTER(A, 0x1E), LETTER(B, 0x30), LETTER(C, 0x2E), LETTER(D, 0x20), LETTER(E, 0x12),
    LETTER(F, 0x21), LETTER(G, 0x22), LETTER(H, 0x23), LETTER(I, 0x17), LETTER(J, 0x24),
    LETTER(K, 0x25), LETTER(L, 0x26), LETTER(M, 0x32), LETTER(N, 0x31), LETTER(O, 0x18),
    LETTER(P, 0x19), LETTER(Q, 0x10), LETTER(R, 0x13), LETTER(S, 0x1F), LETTER(T, 0x14),
    LETTER(U, 0x16), LETTER(V, 0x2F), LETTER(W, 0x11), LETTER(X, 0x2D), LETTER(Y, 0x15),
    LETTER(Z, 0x2C),
    // The digit row: Alt gives 0x78 to 0x81; Ctrl+2 is NUL (0, 3) and Ctrl+6 is RS.
    {"1", "Digit1", 30, text, text, none, ext(0x78)},      {"2", "Digit2", 31, text, text, ext(0x03), ext(0x79)},
    {"3", "Digit3", 32, text, text, none, ext(0x7A)},      {"4", "Digit4", 33, text, text, none, ext(0x7B)},
    {"5", "Digit5", 34, text, text, none, ext(0x7C)},      {"6", "Digit6", 35, text, text, plain(0x1E), ext(0x7D)},
    {"7", "Digit7", 36, text, text, none, ext(0x7E)},      {"8", "Digit8", 37, text, text, none, ext(0x7F)},
    {"9", "Digit9", 38, text, text, none, ext(0x80)},      {"0", "Digit0", 39, text, text, none, ext(0x81)},
    {"Enter", "Enter", 40, plain(13), plain(13), plain(10), ext(0x1C)},
    {"Esc", "Escape", 41, plain(27), plain(27), plain(27), ext(0x01)},
    {"Backspace", "Backspace", 42, plain(8), plain(8), plain(127), ext(0x0E)},
    {"Tab", "Tab", 43, plain(9), ext(0x0F), ext(0x94), ext(0xA5)},
    {"Space", "Space", 44, text, text, plain(' '), plain(' ')},
    {"Minus", "Minus", 45, text, text, plain(0x1F), ext(0x82)},
    {"Equals", "Equal", 46, text, text, none, ext(0x83)},
    {"LeftBracket", "BracketLeft", 47, text, text, plain(0x1B), ext(0x1A)},
    {"RightBracket", "BracketRight", 48, text, text, plain(0x1D), ext(0x1B)},
    {"Backslash", "Backslash", 49, text, text, plain(0x1C), ext(0x2B)},
    {"Semicolon", "Semicolon", 51, text, text, none, ext(0x27)},
    {"Apostrophe", "Quote", 52, text, text, none, ext(0x28)},
    {"Grave", "Backquote", 53, text, text, none, ext(0x29)},
    {"Comma", "Comma", 54, text, text, none, ext(0x33)},
    {"Period", "Period", 55, text, text, none, ext(0x34)},
    {"Slash", "Slash", 56, text, text, none, ext(0x35)},
    {"F1", "F1", 58, ext(scan::F1), ext(0x54), ext(0x5E), ext(0x68)},
    {"F2", "F2", 59, ext(scan::F2), ext(0x55), ext(0x5F), ext(0x69)},
    {"F3", "F3", 60, ext(scan::F3), ext(0x56), ext(0x60), ext(0x6A)},
    {"F4", "F4", 61, ext(scan::F4), ext(0x57), ext(0x61), ext(0x6B)},
    {"F5", "F5", 62, ext(scan::F5), ext(0x58), ext(0x62), ext(0x6C)},
    {"F6", "F6", 63, ext(scan::F6), ext(0x59), ext(0x63), ext(0x6D)},
    {"F7", "F7", 64, ext(scan::F7), ext(0x5A), ext(0x64), ext(0x6E)},
    {"F8", "F8", 65, ext(scan::F8), ext(0x5B), ext(0x65), ext(0x6F)},
    {"F9", "F9", 66, ext(scan::F9), ext(0x5C), ext(0x66), ext(0x70)},
    {"F10", "F10", 67, ext(scan::F10), ext(0x5D), ext(0x67), ext(0x71)},
    {"F11", "F11", 68, ext(scan::F11), ext(0x87), ext(0x89), ext(0x8B)},
    {"F12", "F12", 69, ext(scan::F12), ext(0x88), ext(0x8A), ext(0x8C)},
    // The grey cursor keys: Shift changes nothing, Ctrl and Alt give codes of their own.
    {"Ins", "Insert", 73, ext(scan::Ins), ext(scan::Ins), ext(0x92), ext(0xA2)},
    {"Home", "Home", 74, ext(scan::Home), ext(scan::Home), ext(0x77), ext(0x97)},
    {"PgUp", "PageUp", 75, ext(scan::PgUp), ext(scan::PgUp), ext(0x84), ext(0x99)},
    {"Del", "Delete", 76, ext(scan::Del), ext(scan::Del), ext(0x93), ext(0xA3)},
    {"End", "End", 77, ext(scan::End), ext(scan::End), ext(0x75), ext(0x9F)},
    {"PgDn", "PageDown", 78, ext(scan::PgDn), ext(scan::PgDn), ext(0x76), ext(0xA1)},
    {"Right", "ArrowRight", 79, ext(scan::Right), ext(scan::Right), ext(0x74), ext(0x9D)},
    {"Left", "ArrowLeft", 80, ext(scan::Left), ext(scan::Left), ext(0x73), ext(0x9B)},
    {"Down", "ArrowDown", 81, ext(scan::Down), ext(scan::Down), ext(0x91), ext(0xA0)},
    {"Up", "ArrowUp", 82, ext(scan::Up), ext(scan::Up), ext(0x8D), ext(0x98)},
    // The keypad. Its digits with Num Lock off are cursor keys; Alt with them composes a
    // character code on a PC, which we leave out.
    {"KPSlash", "NumpadDivide", 84, text, text, ext(0x95), ext(0xA4)},
    {"KPStar", "NumpadMultiply", 85, text, text, ext(0x96), ext(0x37)},
    {"KPMinus", "NumpadSubtract", 86, text, text, ext(0x8E), ext(0x4A)},
    {"KPPlus", "NumpadAdd", 87, text, text, ext(0x90), ext(0x4E)},
    {"KPEnter", "NumpadEnter", 88, plain(13), plain(13), plain(10), ext(0xA6)},
    {"KP1", "Numpad1", 89, ext(scan::End), text, ext(0x75), none, true},
    {"KP2", "Numpad2", 90, ext(scan::Down), text, ext(0x91), none, true},
    {"KP3", "Numpad3", 91, ext(scan::PgDn), text, ext(0x76), none, true},
    {"KP4", "Numpad4", 92, ext(scan::Left), text, ext(0x73), none, true},
    {"KP5", "Numpad5", 93, none, text, ext(0x8F), none, true},
    {"KP6", "Numpad6", 94, ext(scan::Right), text, ext(0x74), none, true},
    {"KP7", "Numpad7", 95, ext(scan::Home), text, ext(0x77), none, true},
    {"KP8", "Numpad8", 96, ext(scan::Up), text, ext(0x8D), none, true},
    {"KP9", "Numpad9", 97, ext(scan::PgUp), text, ext(0x84), none, true},
    {"KP0", "Numpad0", 98, ext(scan::Ins), text, ext(0x92), none, true},
    {"KPPeriod", "NumpadDecimal", 99, ext(scan::Del), text, ext(0x93), none, true},
};

#undef LETTER

// Enter, F5 and keypad Enter repeat the usages of their rows and must stay equal to them. Print
// Screen has no row, so both name lookups test for it separately.
constexpr int kUsageEnter = 40, kUsageF5 = 62, kUsagePrintScreen = 70, kUsageKeypadEnter = 88;

// Returns null for a usage without a row, such as 50 or a negative number; the pointer otherwise
// refers to the constant table and stays valid.
const Row* find(int usage) {
  for (const Row& r : kRows)
    if (r.usage == usage) return &r;
  return nullptr;
}

}  // namespace

Press translate(int usage, Modifiers mods) {
  // Keys the platform keeps for itself, as DOS emulators do.
  // Ctrl+F5 too, which desktops leave alone where they take Print Screen (its code, 0 0x62,
  // means nothing to the program).
  if (usage == kUsagePrintScreen || (mods.ctrl && !mods.alt && usage == kUsageF5))
    return {Press::capture_screen, none};
  // Tested before the table, whose Enter rows hold Alt codes (0x1C and 0xA6) that would otherwise
  // reach the program. Ctrl is not looked at, so Ctrl+Alt+Enter switches too.
  if (mods.alt && (usage == kUsageEnter || usage == kUsageKeypadEnter))
    return {Press::toggle_fullscreen, none};
  const Row* row = find(usage);
  // A key the table lacks may still type a character in some layout, so it is left to the text
  // path; with Ctrl or Alt it gives nothing.
  if (!row) return {Press::deliver, mods.alt || mods.ctrl ? none : text};
  // Alt is tested first, so Ctrl+Alt+F5, which the capture test above lets through, gives 0x6C and
  // not the Ctrl code 0x62.
  if (mods.alt) return {Press::deliver, row->alt};
  // Shift no longer counts here: Ctrl+Shift+Tab gives 0x94, the same as Ctrl+Tab.
  if (mods.ctrl) return {Press::deliver, row->ctrl};
  // On a keypad row, Shift and Num Lock cancel each other out. KP8 with Num Lock alone is true, so
  // it types text; with both held it is false, so it gives the Up code 0x48; on other rows only
  // Shift decides.
  const bool shifted = mods.shift != (row->keypad && mods.num_lock);
  return {Press::deliver, shifted ? row->shift : row->normal};
}

// Printable ASCII has the same numbers in code page 437, so it passes unchanged. Control
// characters and 0x7F give -1, which is why Enter, Tab and Backspace take their codes from the
// table. Every other result fits in a byte, as callers rely on when they narrow it after checking
// for -1.
int cp437_code(uint32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp);
  switch (cp) {
    case 0xE1: return 160;  // á
    case 0xE9: return 130;  // é
    case 0xED: return 161;  // í
    case 0xF3: return 162;  // ó
    case 0xFA: return 163;  // ú
    case 0xF1: return 164;  // ñ
    case 0xD1: return 165;  // Ñ
    case 0xFC: return 129;  // ü
    case 0xDC: return 154;  // Ü
    case 0xBF: return 168;  // ¿
    case 0xA1: return 173;  // ¡
    case 0xC9: return 144;  // É
    // Á, Í, Ó and Ú end here as well, since code page 437 has only their small forms.
    default: return -1;
  }
}

// The match is exact, including case: "KeyZ" gives 29, but "keyz" gives -1.
int usage_by_dom_code(std::string_view code) {
  if (code == "PrintScreen") return kUsagePrintScreen;
  for (const Row& r : kRows)
    if (code == r.dom) return r.usage;
  return -1;
}

int usage_by_name(std::string_view name) {
  // A string_view need not end in a null character, which strcasecmp requires, hence the copy.
  const std::string n(name);
  if (strcasecmp(n.c_str(), "PrintScreen") == 0) return kUsagePrintScreen;
  for (const Row& r : kRows)
    if (strcasecmp(r.name, n.c_str()) == 0) return r.usage;
  return -1;
}

}  // namespace pc_keyboard
