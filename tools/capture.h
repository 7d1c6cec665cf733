// Screen capture: the screen as shown, with the current view in the PNG's text metadata.
#pragma once

#include <string>

namespace capture {

// The text key under which a capture stores the view: the twelve lines of a fractal file.
constexpr const char* kViewKey = "Cardiolux fractal";

// Saves the screen as `cardiolux-NNNN.png` under the next free number in the working
// directory. Returns the file name, or false with the reason.
bool save_screen(std::string& file_name, std::string& error);

// What the window title shows after Print Screen.
std::string save_screen_for_title();

}  // namespace capture
