// The key legend: every key of the command map and what it does, in Spanish and in English.
// The window draws it over the picture on the legend key, and the page shows it in a panel;
// the legend key is one the command map leaves unused, so the explorer never sees it.
#pragma once

#include <cstddef>

namespace key_legend {

constexpr const char* kKeyName = "F11";
constexpr int kKeyUsage = 68;  // F11 by its USB HID usage

struct Line {
  const char* keys;
  const char* spanish;
  const char* english;
};

// The lines, in the order the legend shows them.
const Line* lines(size_t& count);

// Whether a locale or language name ("en_GB.UTF-8", "en-US", "en", "es_ES") is English.
bool english(const char* language);

// Whether the desktop's language for messages is English (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as gettext looks at them).
bool english_desktop();

}  // namespace key_legend
