// The key legend: every key of the command map and what it does, in Spanish and in English.
// The window draws it over the picture on the legend key, and the page shows it in a panel;
// the legend key is one the command map leaves unused, so the explorer never sees it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace key_legend {

constexpr const char* kKeyName = "F11";
constexpr int kKeyUsage = 68;  // F11 by its USB HID usage

struct Line {
  const char* keys;  // as a Spanish keyboard names them
  const char* spanish;
  const char* english;
  const char* english_keys = nullptr;  // as an English one does, where the names differ

  const char* keys_in(bool in_english) const { return in_english && english_keys ? english_keys : keys; }
};

// The lines, in the order the legend shows them.
const Line* lines(size_t& count);

// The legend over a 640x480 picture of 0xAARRGGBB pixels: the picture dimmed, the lines over it.
void draw(uint32_t* picture, bool english);

// The window's title at start, for a few seconds: which key shows the legend.
const char* title_hint(bool english);

// Whether a locale or language name ("en_GB.UTF-8", "en-US", "en", "es_ES"), or the first of a
// list of them ("en:es"), is English.
bool english(const char* language);

// Whether the desktop's language for messages is English (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as gettext looks at them).
bool english_desktop();

}  // namespace key_legend
