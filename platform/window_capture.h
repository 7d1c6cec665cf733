// Print Screen in the window. The key never reaches the program: the window asks the handler
// to save the screen and shows what it answered in the title for a few seconds.
#pragma once

#include <string>

namespace window_capture {

// Saves the screen; returns the text for the title (the file name, or why it failed).
using Handler = std::string (*)();

void set_handler(Handler handler);

}  // namespace window_capture
